// libFuzzer harness: any text through the three range parsers (the general one, the VLAN list
// and the one-digit port range), with and without their copy buffers.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/range_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(data), size);
	std::vector<int> values;
	if (Range_Str_To_Vector(text, values, 1, 4095, false))
		for (size_t i = 0; i < values.size(); i++)
			if (values[i] < 1 || values[i] > 4095 || (i && values[i] <= values[i - 1]))
				std::abort(); // promised: within the bounds, ascending, no repeats
	int list[4096];
	int count = 0;
	char copy[100];
	if (ZEM_Int_Range_To_Int_List2(text.c_str(), copy, sizeof(copy), true, list, 4096, &count, 1, 4095)) {
		if (count < 0 || count > 4096)
			std::abort();
		for (int i = 0; i < count; i++)
			if (list[i] < 1 || list[i] > 4095)
				std::abort();
	}
	ZEM_Int_Range_To_Int_List2(text.c_str(), nullptr, 0, false, list, 16, &count, 0, 100000);
	if (Int_Range_To_Int_List(text.c_str(), copy, sizeof(copy), list, 6, &count, 0, 5)) {
		if (count < 0 || count > 6)
			std::abort();
		for (int i = 0; i < count; i++)
			if (list[i] < 0 || list[i] > 5)
				std::abort();
	}
	return 0;
}
