#pragma once
// The game's one rule object for the whole process, built with the
// server's arguments before main starts and destroyed at exit. The views
// consult it to classify, order and check cards; its display-order tables
// are the ones every reader sees, since there is only one.
#include <cstdint>

#include "rules/TrvkTable.h"

CTrvkTable& GetTrvkRules();
// The table's options word from its deal or table record: a table that lets
// a mixed throw be led lets the own-turn check pass one; nothing else of the
// word changes the rules.
void FollowTableOptions(int32_t tableOptions);
