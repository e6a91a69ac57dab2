// Control driver calls the coins module needs until the control driver is built.
#pragma once

// Coin callback: receives the slot number (0..4) of each coin.
typedef void (*ControlDriver_CoinCallbackFcn_t)(int slot);

// Installs the coin callback (NULL removes it).
void controldriver_CoinCallbackSet(ControlDriver_CoinCallbackFcn_t function);
// Pulses mechanical counter 0..2 count times.
void controldriver_CoinCounterAddTo(int counter, int count);
