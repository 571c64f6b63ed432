// lost_window.h — windows of ours that another program destroyed.
//
// On X11 any client may destroy any window (`xdotool windowclose`, a window manager's kill).
// The next draw into it then fails on the X server, and Xlib's default answer to that error
// ends the process on the spot with exit 1. The errors that name one of our windows are taken
// as that window closing instead, so the program ends as through its close box. A kill of the
// whole connection (XKillClient, `xkill`) ends the process at once with exit 0.
#pragma once
#include <SDL.h>

// Starts watching Window, the one window that matters from now on. Call after SDL made it;
// harmless on other video drivers.
void WatchForLoss(SDL_Window* window);
// True once the watched window was destroyed from outside.
bool WindowLost();
// Asks the X server whether the watched window still stands (one round trip) and, the first
// time it does not, moves the current GL context onto a hidden stand-in window of the same
// size: the software GL driver takes the size of a dead window from whatever its stack holds
// and crashes on its next draw, and without any current context GLU crashes instead. The
// frames still drawn until the run ends go nowhere. True while the window stands.
bool CheckWindowStands();
// After a swap and a make-current: the driver asks for the window's size at the first draw
// after each, and keeps it until the next. A one-pixel read right after CheckWindowStands makes
// that first draw happen while the window is known to stand, so no draw of the frame that
// follows can ask for the size of a window destroyed meanwhile.
void FixSizeWhileWindowStands();
// SDL_GL_CreateContext, with a context for the stand-in when Window is already gone.
SDL_GLContext CreateContextEvenIfLost(SDL_Window* window);
// Records the context last made current on Window (null: none), whether or not SDL managed.
void NoteContext(SDL_Window* window, SDL_GLContext context);
// After the watched window is destroyed: frees the stand-in, if one was made, and forgets the
// X connection, which SDL may close next.
void StopWatchingForLoss();
