#pragma once

#include <string>
#include <vector>

// The console command vormek.graphics, given the words typed after it.
void HandleGraphicsCommand(const std::vector<std::string>& Args);
