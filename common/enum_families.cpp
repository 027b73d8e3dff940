/*
 * Defines the three text functions of each keyword family by expanding one macro, which forwards
 * to the family's compile-time table.
 */
#include "common/enum_families.h"

// The unsigned cast turns -1 into 4294967295, which is past every table and so gives the
// out-of-range text. From_Text can return a number without an enumerator: CPU_ID has no UNDEFINED
// entry, so unknown text gives 5, one past LAST.
#define ZEM_ENUM_FUNCTIONS(family)                                                                \
	const char *family##_Name(int32_t value)                                                   \
	{                                                                                          \
		return family##_Text::Full_Name(static_cast<uint32_t>(value));                     \
	}                                                                                          \
	const char *family##_Short_Name(int32_t value)                                             \
	{                                                                                          \
		return family##_Text::Short_Name(static_cast<uint32_t>(value));                    \
	}                                                                                          \
	family family##_From_Text(const char *text)                                                \
	{                                                                                          \
		return static_cast<family>(family##_Text::From_Text(text));                        \
	}

// A family declared in the header needs its line here, or calls to its functions fail to link.
ZEM_ENUM_FUNCTIONS(ZEM_Command)
ZEM_ENUM_FUNCTIONS(CPU_ID)
ZEM_ENUM_FUNCTIONS(IRQ_Test_Mode)
ZEM_ENUM_FUNCTIONS(Log_Mode)
ZEM_ENUM_FUNCTIONS(GW_SET_Type)
ZEM_ENUM_FUNCTIONS(Thread_Cmd)
ZEM_ENUM_FUNCTIONS(AT91_IRQ_Test_Main_Arg_Enum)
