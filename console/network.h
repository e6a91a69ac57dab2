// Network transport between linked cabinets.
#pragma once

// Sets this cabinet's unit number; a value outside 0..3 becomes 0.
void network_SetUnitNum(int unit);
// Enables or disables the whole link.
void network_Enable(int bEnable);
// Starts the transport: 1 on success or when disabled, 0 when the link cannot be set up.
int network_ModuleInit(void);
