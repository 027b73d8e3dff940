#pragma once
// The page template's one keyword: HOST_TR, standing directly after "<tbody>", becomes the host
// row; any other text in that place is dropped.

#include <cstddef>
#include <string>

#include "common/config_record.h"

// The expanded text (its size is the length written). The host is the configuration's
// Device_Description, else the system's host name.
std::string HTML_Template_Expand(const ZEM_Config_Record_t &config, const char *source, std::size_t length);
