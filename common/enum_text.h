#pragma once
// Text tables of the keyword families. Every family is an enumeration 0 to N - 1 with one
// short name per value; its full names are the type name, "_" and the short name. Values at or
// above N (negative ones too: values are taken as unsigned) give "UNDEFINED" and the type
// name followed by "_UNDEFINED". A family is declared as data, once:
//
//	struct CPU_ID_Texts {
//		static constexpr std::string_view Type = "CPU_ID";
//		static constexpr std::string_view Names[] = {
//			"NO", "AT91SAM9260", "AT91SAM9G45", "CycloneV", "LAST"};
//		// Optional, only where a family differs from the rule:
//		// static constexpr std::string_view Undefined_Full = "CPU_ID_ENUM_UNDEFINED";
//		// static constexpr uint32_t Unknown = 5;
//	};
//	using CPU_ID_Text = Enum_Text_t<CPU_ID_Texts>;
//
//	CPU_ID_Text::Full_Name(3)           "CPU_ID_CycloneV"
//	CPU_ID_Text::Short_Name(3)          "CycloneV"
//	CPU_ID_Text::Full_Name(7)           "CPU_ID_UNDEFINED"
//	CPU_ID_Text::Short_Name(-1)         "UNDEFINED"
//	CPU_ID_Text::From_Text("CycloneV")  3
//	CPU_ID_Text::From_Text("cyclonev")  5 (CPU_ID_Text::Unknown)
//	CPU_ID_Text::Count                  5
//
// From_Text matches short names only, exactly (case-sensitive, whole text), LAST and a table's
// own UNDEFINED entry included, first match in value order. A null, empty or unknown text
// gives Unknown: the index of the table's last entry when that entry is "UNDEFINED", else N.
// An empty Type makes the full names equal the short names (Undefined_Full is then required).
// Type "GT" gives "GT_" full names, as the switch driver's value names have.
// Every returned text is a NUL-terminated constant built at compile time.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>

template <typename Texts>
class Enum_Text_t {
	static constexpr std::string_view Type = Texts::Type;
	static constexpr std::size_t Prefix_Size = Type.empty() ? 0 : Type.size() + 1;

public:
	static constexpr uint32_t Count = static_cast<uint32_t>(std::size(Texts::Names));
	static_assert(Count > 0, "a keyword family needs at least one value");

	static constexpr uint32_t Unknown = [] {
		if constexpr (requires { Texts::Unknown; })
			return static_cast<uint32_t>(Texts::Unknown);
		else
			return std::string_view(Texts::Names[Count - 1]) == "UNDEFINED" ? Count - 1 : Count;
	}();

private:
	static constexpr std::string_view Undefined_Override = [] {
		if constexpr (requires { Texts::Undefined_Full; })
			return std::string_view(Texts::Undefined_Full);
		else
			return std::string_view();
	}();
	static_assert(!Type.empty() || !Undefined_Override.empty(),
		      "a family without a type name must give its Undefined_Full text");

	static constexpr std::string_view Undefined_Suffix = "UNDEFINED";

	static constexpr std::size_t Text_Size = [] {
		std::size_t n = Undefined_Override.empty() ? Prefix_Size + Undefined_Suffix.size() + 1
							   : Undefined_Override.size() + 1;
		for (std::string_view name : Texts::Names)
			n += Prefix_Size + name.size() + 1;
		return n;
	}();

	// All full names back to back, each NUL-terminated; a short name is the tail of its full
	// name, so one copy serves both. The out-of-range full name comes last.
	struct Storage_t {
		char Text[Text_Size];
		uint32_t Full[Count + 1];
	};

	static constexpr void Append(Storage_t &s, std::size_t &at, std::string_view text)
	{
		for (char c : text)
			s.Text[at++] = c;
	}

	static constexpr void Append_Prefix(Storage_t &s, std::size_t &at)
	{
		if (Prefix_Size == 0)
			return;
		Append(s, at, Type);
		s.Text[at++] = '_';
	}

	static constexpr Storage_t Build()
	{
		Storage_t s{};
		std::size_t at = 0;
		for (uint32_t v = 0; v < Count; v++) {
			s.Full[v] = static_cast<uint32_t>(at);
			Append_Prefix(s, at);
			Append(s, at, Texts::Names[v]);
			s.Text[at++] = 0;
		}
		s.Full[Count] = static_cast<uint32_t>(at);
		if (Undefined_Override.empty()) {
			Append_Prefix(s, at);
			Append(s, at, Undefined_Suffix);
		} else {
			Append(s, at, Undefined_Override);
		}
		s.Text[at++] = 0;
		return s;
	}

	static constexpr Storage_t Storage = Build();

	// GCC 12 cannot find the NUL of a text built element by element in a constant object and
	// warns falsely where a caller takes the length of one of these names; at run time the
	// pointer is passed through an empty asm so that the compiler no longer tracks its object.
	static constexpr const char *Opaque(const char *text)
	{
		if (!std::is_constant_evaluated())
			asm("" : "+r"(text));
		return text;
	}

public:
	static constexpr const char *Full_Name(uint32_t value)
	{
		return Opaque(Storage.Text + Storage.Full[value < Count ? value : Count]);
	}

	static constexpr const char *Short_Name(uint32_t value)
	{
		return value < Count ? Opaque(Storage.Text + Storage.Full[value] + Prefix_Size) : "UNDEFINED";
	}

	static constexpr uint32_t From_Text(std::string_view text)
	{
		if (text.empty())
			return Unknown;
		for (uint32_t v = 0; v < Count; v++)
			if (std::string_view(Texts::Names[v]) == text)
				return v;
		return Unknown;
	}

	static constexpr uint32_t From_Text(const char *text)
	{
		return text ? From_Text(std::string_view(text)) : Unknown;
	}
};
