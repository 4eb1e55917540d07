#pragma once
// For long work on the user-interface thread: handles the waiting events and, when a key was
// pressed meanwhile, takes it away (it does not reach any window) and returns non-zero; 0
// when no key was waiting. Never waits.
int PeekKeyboardMessage();
