// lost_window.h — windows of ours that another program destroyed.
//
// On X11 any client may destroy any window (`xdotool windowclose`, a window manager's kill).
// The next draw into it then fails on the X server, and Xlib's default answer to that error
// ends the process on the spot with exit 1. The errors that name one of our windows are taken
// as that window closing instead, so the program ends as through its close box.
#pragma once
#include <SDL.h>

// Starts watching Window, the one window that matters from now on. Call after SDL made it;
// harmless on other video drivers.
void WatchForLoss(SDL_Window* window);
// True once the watched window was destroyed from outside.
bool WindowLost();
