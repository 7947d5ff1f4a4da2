// Everything a program of the pack uses of the emulated PC.
#pragma once

#include "pcservices/dos_files.h"
#include "pcservices/heap.h"
#include "pcservices/machine.h"
#include "pcservices/program_entry.h"
#include "pcservices/runtime_failure.h"
#include "pcservices/text_console.h"
#include "pcservices/vga_services.h"
