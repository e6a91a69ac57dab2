// Stand-in header of the plant packages until their module exists: the calls the world drawing makes.
#pragma once

struct _PLInstance_s;

// Precalculates the plants of the package (NULL: the current one); 1.
int plantsys_PrecalcPlants(void* package);
// Draws count plant instances of a sector; 1.
int plantsys_RenderList(int count, const struct _PLInstance_s* instances);
