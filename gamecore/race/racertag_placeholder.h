// Stand-in for the racer tags until the racer module draws them.
#pragma once

// PLACEHOLDER: the racer module's tag drawing replaces this header and its file. Draw-list process: the tags
// over the trucks.
void racer_DrawAllRacerTags(void* process);
