#include "Game_ContactRules.h"

ContactRuleAnswer AskContactRule(std::uint32_t, std::string_view, std::optional<std::string_view>) {
    return ContactRuleAnswer();
}
