// The cabinet's stand-in driver for unattended runs, steering the player's truck as a computer driver.
//
// The player's wheel takes a computer driver's guide steering.
#pragma once

// Installs (on nonzero) or removes the stand-in: in each race frame of the player's own race, until the
// player's truck has finished, the latched wheel and pedals are the guide driver's, and the race takes them
// through the player's normal controls. The buttons stay the cabinet's.
void cabinet_AutodriveInstall(int on);
