// libFuzzer harness: typed lines through the console's prompts and both range parsers, on
// in-memory streams. The first bytes choose the function and its sizes and bounds; every
// buffer is allocated at exactly its stated size so that a write past it is caught.
//   byte 0  function      byte 1  capacity / buffer size
//   byte 2  minimum (signed)   byte 3  span to the maximum   byte 4  text size / store
//   the rest: the typed input (for the range prompts, its first line is the remembered text)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/console_input.h"

namespace {

void Check(bool promise)
{
	if (!promise)
		std::abort();
}

// Stream of the typed text; an empty one ends at once.
struct Stream_t {
	explicit Stream_t(const std::string &text) : Text(text.empty() ? std::string(1, '\n') : text)
	{
		File = fmemopen(Text.data(), Text.size(), "r");
		if (File && text.empty())
			std::fgetc(File);
	}
	~Stream_t()
	{
		if (File)
			std::fclose(File);
	}
	std::string Text;
	std::FILE *File;
};

// What the prompts print, kept in a fixed buffer (longer output is dropped).
struct Sink_t {
	Sink_t() : File(fmemopen(Buffer, sizeof(Buffer), "w")) {}
	~Sink_t()
	{
		if (File)
			std::fclose(File);
	}
	char Buffer[8192];
	std::FILE *File;
};

// Prompts that read many lines: each answers until the input ends (bounded by the lines typed).
template <typename Prompt> void Until_End(const std::string &typed, Prompt prompt)
{
	Stream_t in(typed);
	if (!in.File)
		return;
	for (std::size_t i = 0; i <= typed.size() && !std::feof(in.File); i++)
		prompt(in.File);
}

void Check_List(const int *list, int count, std::size_t capacity, int min, int max)
{
	Check(count >= 0 && static_cast<std::size_t>(count) <= capacity);
	for (int i = 0; i < count; i++)
		Check(list[i] >= min && list[i] <= max);
}

void Parser(bool intervals, std::size_t capacity, int min, int max, std::size_t store, const std::string &text,
	    std::FILE *out)
{
	const std::string c_text(text.c_str()); // the parsers see the text up to its first NUL
	std::unique_ptr<int[]> list(new int[capacity]);
	std::unique_ptr<char[]> destination(new char[store ? store : 1]);
	std::memset(destination.get(), '#', store ? store : 1);
	int count = -1;
	const bool ok = (intervals ? Intervals_To_Int_List : ZEM_Int_Range_To_Int_List)(
		c_text.c_str(), store ? destination.get() : nullptr, store, list.get(), capacity, count, min, max, out);
	Check(count >= 0 && static_cast<std::size_t>(count) <= capacity);
	if (!ok) {
		Check(!store || destination[0] == '#');
		return;
	}
	Check_List(list.get(), count, capacity, min, max);
	if (store && c_text.size() < store)
		Check(std::strcmp(destination.get(), c_text.c_str()) == 0);
	else if (store)
		Check(destination[0] == '#');
}

void Range_Prompt(bool intervals, std::size_t capacity, int min, int max, std::size_t text_size,
		  const std::string &typed, std::FILE *out)
{
	// The remembered text: the first line, cut to fit its buffer.
	const std::size_t end = typed.find('\n');
	std::string remembered = typed.substr(0, end);
	remembered = remembered.c_str();
	const std::string rest = end == std::string::npos ? std::string() : typed.substr(end + 1);
	const std::size_t size = text_size ? text_size : remembered.size() + 1;
	if (remembered.size() >= size)
		remembered.resize(size - 1);
	std::unique_ptr<char[]> text(new char[size]);
	std::memset(text.get(), 0, size);
	std::memcpy(text.get(), remembered.data(), remembered.size());
	std::unique_ptr<int[]> list(new int[capacity]);
	for (std::size_t i = 0; i < capacity; i++)
		list[i] = -1000 - static_cast<int>(i);
	int count = -1;
	const auto prompt = intervals ? Console_Input_Intervals : Console_Input_Range;
	Until_End(rest, [&](std::FILE *in) {
		const std::vector<int> before(list.get(), list.get() + capacity);
		const int before_count = count;
		if (prompt("Range", text.get(), text_size, list.get(), capacity, count, min, max, in, out)) {
			Check_List(list.get(), count, capacity, min, max);
		} else {
			// A refused answer changes neither the list nor the count.
			Check(count == before_count);
			Check(std::equal(before.begin(), before.end(), list.get()));
		}
		Check(::strnlen(text.get(), size) < size);
	});
}

void Remembered(int shape, int min, int max, const std::string &typed, std::FILE *out)
{
	static const struct {
		std::size_t Text_Size, Capacity;
		const char *Text;
		int First;
		Console_Range_Parser_t Parser;
	} shapes[] = {
		{100, 32, "", 1, ZEM_Int_Range_To_Int_List},
		{100, 5, "1-4", 1, ZEM_Int_Range_To_Int_List},
		{1000, 34, "0-31", 0, Intervals_To_Int_List},
	};
	const auto &s = shapes[shape % 3];
	Console_Range_t range(s.Text_Size, s.Capacity, s.Text, s.First, s.Parser);
	auto check = [&]() {
		Check(range.Text().size() < range.Text_Size);
		Check(range.List().size() <= range.Capacity);
	};
	Until_End(typed, [&](std::FILE *in) {
		if (range.Input("Range", min, max, in, out))
			Check_List(range.List().data(), static_cast<int>(range.List().size()), range.Capacity, min, max);
		check();
	});
	range.Text_Set(typed.c_str(), min, max, out);
	check();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 5)
		return 0;
	const int function = data[0] % 10;
	const std::size_t capacity = data[1] % 41;
	const int min = static_cast<int8_t>(data[2]);
	const int max = min + data[3];
	const std::size_t text_size = data[4] % 121;
	const std::string typed(reinterpret_cast<const char *>(data) + 5, size - 5);
	Sink_t out;
	if (!out.File)
		return 0;

	switch (function) {
	case 0:
		Until_End(typed, [&](std::FILE *in) {
			int value = min;
			Console_Input_Int("Value", value, in, out.File);
		});
		break;
	case 1:
		Until_End(typed, [&](std::FILE *in) {
			uint8_t flag = data[1];
			const uint8_t before = flag;
			Console_Input_Yes_No("Flag", flag, in, out.File);
			Check(flag == before || flag <= 1);
		});
		break;
	case 2:
		Until_End(typed, [&](std::FILE *in) {
			int32_t address = min;
			const int32_t before = address;
			if (!Console_Input_IP("IP", address, in, out.File))
				Check(address == before);
		});
		break;
	case 3:
		Until_End(typed, [&](std::FILE *in) {
			uint8_t mac[6] = {data[1], data[2], data[3], data[4], 0, 0xff};
			uint8_t before[6];
			std::memcpy(before, mac, sizeof(mac));
			if (!Console_Input_MAC("MAC", mac, in, out.File))
				Check(std::memcmp(mac, before, sizeof(mac)) == 0);
		});
		break;
	case 4: {
		// The field starts full and unterminated: the prompt must not read past it.
		const std::size_t field = capacity;
		std::unique_ptr<char[]> text(new char[field ? field : 1]);
		std::memset(text.get(), 'k', field ? field : 1);
		const bool ask_empty = data[4] & 1;
		Until_End(typed, [&](std::FILE *in) {
			const bool terminated = field && ::strnlen(text.get(), field) < field;
			Check(Console_Input_String("Text", text.get(), field, ask_empty, in, out.File));
			if (terminated)
				Check(::strnlen(text.get(), field) < field);
		});
		break;
	}
	case 5:
	case 6:
		Parser(function == 6, capacity, min, max, text_size, typed, out.File);
		break;
	case 7:
	case 8:
		Range_Prompt(function == 8, capacity, min, max, text_size, typed, out.File);
		break;
	case 9:
		Remembered(data[1], min, max, typed, out.File);
		{
			// The key line at its exact size: the third character is read only when there.
			const std::string key(typed.c_str());
			std::unique_ptr<char[]> line(new char[key.size() + 1]);
			std::memcpy(line.get(), key.c_str(), key.size() + 1);
			Check(static_cast<unsigned>(Log_Mode_From_Key(line.get())) <= 5);
		}
		break;
	}
	return 0;
}
