// Stand-in for the spark clusters until their module exists: a cluster handed to it is finished at once.
#include "vornt/engine3d/spark_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the spark clusters replace these; each reports its call.
void spark_SetMaterialState(void)
{
    placeholder_Trace("spark_SetMaterialState");
}

void spark_RestoreMaterialState(void)
{
    placeholder_Trace("spark_RestoreMaterialState");
}

// PLACEHOLDER: nothing is drawn; the trace hook's answer says whether the cluster is finished.
int spark_DrawObCluster(struct SparkCluster_s* cluster)
{
    (void)cluster;
    return placeholder_Trace("spark_DrawObCluster");
}

void spark_FreeCluster(struct SparkCluster_s* cluster)
{
    (void)cluster;
    placeholder_Trace("spark_FreeCluster");
}

// PLACEHOLDER: no pool is made and sparks stay off; the call is reported with its size.
int spark_Init(int n)
{
    placeholder_Trace("spark_Init(%d)", n);
    return 0;
}

void spark_Reset(void)
{
    placeholder_Trace("spark_Reset");
}
