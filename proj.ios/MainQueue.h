// Work queued for a later turn of the main thread, the way the helpers hop
// to the main dispatch queue. The program posts to the run loop; tests keep
// the work and run it when they choose. Main thread only.
#pragma once

#include <functional>

using MainQueuePost = std::function<void(std::function<void()>)>;
