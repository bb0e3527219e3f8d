// The largest screen the core keeps books for: KitSetScreenMode refuses more, and the damage's
// rows and the replay's picture tiles are sized by it.
#pragma once

constexpr int kMaxScreenRows = 4096;
constexpr int kMaxScreenColumns = 4096;
