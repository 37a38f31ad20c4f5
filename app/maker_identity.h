#pragma once
// The maker's web address, shown by every front end with a window: the main
// caption and the about box's link show the host name, a click on the link opens
// the full address. Plain macros, so that resource scripts can use them too.
#define SOLVANE_WEB_HOST "www.solvane.example"
#define SOLVANE_WEB_ADDRESS "https://www.solvane.example"
