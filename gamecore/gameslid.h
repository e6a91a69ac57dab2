// Developer slider pages for the sound profiles.
#pragma once

// Resets the slider pages and shows page 0.
void gameslid_Init(void);
