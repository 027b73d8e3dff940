// libFuzzer harness: any text through the sw.cfg tokenizer and checker, into a record with
// the factory defaults (scripts/fuzz builds and runs it).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "switch/switch_config.h"
#include "switch/switch_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static auto record = std::make_unique<SW_Config_Struct_t>();
	// The tokenizer takes a C string, as read from the file.
	const std::string text(reinterpret_cast<const char *>(data), size);
	std::vector<Config_Text_Line_t> items;
	if (!Config_Text_Tokenize(text.c_str(), items))
		return 0;
	Switch_Config_Defaults_Set(*record);
	Switch_Config_Text_Check(*record, items);
	return 0;
}
