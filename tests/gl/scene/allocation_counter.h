// Heap allocations made by the program's own code between start and stop.
#pragma once

namespace allocation_counter {
void start();
long stop();
} // namespace allocation_counter
