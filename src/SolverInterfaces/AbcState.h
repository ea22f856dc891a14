#ifndef PARVEL_ABCSTATE_H
#define PARVEL_ABCSTATE_H

// ABC's global state (its frame of commands, libraries and managers). A run
// that uses no ABC back end never pays for it: the ABC back end starts it
// when the first one is made, and the run stops it once at its end.

// Starts the state unless it is running.
void startAbc();
// Stops the state if it was started; the next startAbc starts it anew.
void stopAbc();
bool abcStarted();

#endif
