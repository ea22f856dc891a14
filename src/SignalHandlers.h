#ifndef PARVEL_SIGNALHANDLERS_H
#define PARVEL_SIGNALHANDLERS_H

// Handlers of SIGABRT, SIGINT and SIGTERM: each writes its message on
// standard error, samples memory, stops the total timer, prints the
// statistics block and ends the process with exit code 3. They do only
// async-signal-safe work, and a signal that arrives while one of them runs
// ends the process at once with exit code 3.
void onAbortSignal(int signal);
void onInterruptSignal(int signal);
void onTerminateSignal(int signal);

// Installs the three handlers, in that order, each blocking the other two
// signals while it runs. False when sigaction refused one.
bool installSignalHandlers();

#endif
