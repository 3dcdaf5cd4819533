#pragma once

// The memory forms of ADD and OR: their family (alu_memory.h).
#include "cpu/handlers/alu_memory.h"
