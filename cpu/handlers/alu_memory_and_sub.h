#pragma once

// The memory forms of AND and SUB: their family (alu_memory.h).
#include "cpu/handlers/alu_memory.h"
