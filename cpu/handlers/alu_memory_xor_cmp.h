#pragma once

// The memory forms of XOR and CMP: their family (alu_memory.h).
#include "cpu/handlers/alu_memory.h"
