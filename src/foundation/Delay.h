#pragma once

// Waits at least ms milliseconds while the application goes on processing events (at least once, also
// for 0). Sleeps between events instead of polling.
void Delay(unsigned ms);
