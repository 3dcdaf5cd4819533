#pragma once

// The memory forms of ADC and SBB: their family (alu_memory.h).
#include "cpu/handlers/alu_memory.h"
