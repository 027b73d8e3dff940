// libFuzzer target: any text through the sw.cfg tokenizer and checker, and through the three
// range parsers. Built by hand (not part of the build):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. switch/fuzz/switch_text_fuzz.cpp \
//     switch/switch_text.cpp switch/switch_config.cpp switch/switch_enums.cpp common/range_parse.cpp
//   ./a.out -max_total_time=60
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/range_parse.h"
#include "switch/switch_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
	(void)quiet;
	const std::string text(reinterpret_cast<const char *>(data), size);
	static auto record = std::make_unique<SW_Config_Struct_t>();
	std::vector<Config_Text_Line_t> items;
	if (Config_Text_Tokenize(text.c_str(), items))
		Switch_Config_Text_Check(*record, items);

	std::vector<int> values;
	Range_Str_To_Vector(text, values, 1, 4095, true);
	int list[4096];
	int count = 0;
	char copy[100];
	ZEM_Int_Range_To_Int_List2(text.c_str(), copy, sizeof(copy), true, list, 4096, &count, 1, 4095);
	ZEM_Int_Range_To_Int_List2(text.c_str(), nullptr, 0, false, list, 16, &count, 0, 100000);
	Int_Range_To_Int_List(text.c_str(), copy, sizeof(copy), list, 6, &count, 0, 5);
	return 0;
}
