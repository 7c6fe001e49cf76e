#pragma once
// The game's one rule object for the whole process, built with the
// server's arguments before main starts and destroyed at exit. The views
// consult it to classify, order and check cards; its display-order tables
// are the ones every reader sees, since there is only one.
#include "rules/TrvkTable.h"

CTrvkTable& GetTrvkRules();
