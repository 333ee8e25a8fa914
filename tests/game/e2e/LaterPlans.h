#pragma once
// The plans of levels 5 to 9 (LaterPlans.cpp): each level entered from the
// title with F11 and the keypad and played to its end.

#include "Bot.h"

#include <vector>

namespace Bot {

const std::vector<PlanInfo>& LaterPlans();

}  // namespace Bot
