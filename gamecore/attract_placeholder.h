// The attract mode's calls that the game link makes, until attract mode exists.
#pragma once

// The attract mode's hint entry; the link hands it a race exit as (2, 0, 0, 0).
void attract_Hint(int kind, int arg1, int arg2, int arg3);
// Channel 0 of the reliable messages: the attract mode's shared state from a unit.
void attract_StateCallback(int unit, int length, const void* payload);
