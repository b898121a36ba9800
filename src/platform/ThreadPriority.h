#pragma once
// Background readers yield to the window: on Linux the nice value belongs to each thread.

namespace rv::platform {

// Raises the nice value of the calling thread to 'nice' when it is lower (a normal user can
// never lower it back, so this is for threads that only ever do background work).
void niceCurrentThread(int nice);

} // namespace rv::platform
