#pragma once
// Collects and prints the version table of the installed software.

#include <cstdint>
#include <cstdio>

#include "common/version_record.h"

class AT91_IRQ_Test_Processor_t;

// The process's one record (the program object points at it); all zero at start.
ZEM_Version_Info_t *Version_Info_Process_Record();

// Adds an item while fewer than 7 are held (texts cut to 31 characters); sets the valid byte.
void Version_Info_Add(ZEM_Version_Info_t &info, const char *name, const char *version,
		      const char *description, uint32_t crc, uint32_t size);

// The version and feature texts of a known FPGA image by its CRC-32; 1 when known, else 0
// with both texts empty.
int FPGA_Image_Identify(uint32_t crc, char *version, char *features, int size);

// Fills the record from the host name, the installed files (paths of the daemon setup), the
// OS and the board data file.
void Version_Info_Collect(AT91_IRQ_Test_Processor_t &program, ZEM_Version_Info_t &info);

// Prints the table; the record's valid byte (0 without a record).
int Software_Version_Print(const ZEM_Version_Info_t *info, std::FILE *out, bool description, bool skip);
