// Engine modules not built yet: per-frame work, module initialisers, the world's terrain mesh.
#pragma once

// Built modules whose calls the stand-ins' users reach through this header.
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/motion.h"
#include "vornt/sound/sample.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/skid.h"
#include "vornt/engine3d/shadow.h"
#include "vornt/engine3d/spark.h"

#include <cstdint>

// Engine module initialisers (1 when the module started) ---------------------------------------------------
int trigger_ModuleInit(void);
