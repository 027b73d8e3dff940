/*
 * Turns lists of names into enumerations, their text tables and name functions, so that a value
 * and its text come from one list entry and cannot drift apart. A list macro takes another macro
 * as X: SW_ENUM_FAMILY expands it once with SW_ENUM_VALUE for the enumerators and once with
 * SW_ENUM_NAME for the strings, then hands the strings to Enum_Text_t. Values count up from 0 in
 * list order, so moving a name changes its number. The static_asserts hold the table sizes and
 * part of the keyword numbering at compile time.
 */
#pragma once
// The switch settings' enumerations and their texts: short texts in sw.cfg, full texts as the
// enumerations' own names, display texts in prints and prompts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/enum_text.h"

// Pasting the family in front keeps the unscoped enumerators apart (NO occurs in three lists) and
// makes names that start with a digit legal: SW_Rate and 128K give SW_Rate_128K. The comma is the
// list separator, so list entries carry none.
#define SW_ENUM_VALUE(family, name) family##_##name,
#define SW_ENUM_NAME(family, name) #name,

// Values 0 to 11: first the four with duplex auto, then full and half in turn for speed auto,
// 1000, 100 and 10. The keywords repeat this order from 8 on, so keyword 14 is mode 14 - 8 = 6,
// SPEED_1000_DUPLEX_FULL.
#define SW_AUTO_MODE_LIST(X)                                                                      \
	X(SW_Auto_Mode, SPEED_AUTO_DUPLEX_AUTO) X(SW_Auto_Mode, SPEED_1000_DUPLEX_AUTO)            \
	X(SW_Auto_Mode, SPEED_100_DUPLEX_AUTO) X(SW_Auto_Mode, SPEED_10_DUPLEX_AUTO)               \
	X(SW_Auto_Mode, SPEED_AUTO_DUPLEX_FULL) X(SW_Auto_Mode, SPEED_AUTO_DUPLEX_HALF)            \
	X(SW_Auto_Mode, SPEED_1000_DUPLEX_FULL) X(SW_Auto_Mode, SPEED_1000_DUPLEX_HALF)            \
	X(SW_Auto_Mode, SPEED_100_DUPLEX_FULL) X(SW_Auto_Mode, SPEED_100_DUPLEX_HALF)              \
	X(SW_Auto_Mode, SPEED_10_DUPLEX_FULL) X(SW_Auto_Mode, SPEED_10_DUPLEX_HALF)

// Values 0 to 3. The VLAN summary in switch_status.cpp branches on them: SECURE prints as Access,
// CHECK as Trunk, FALLBACK as Trunk(Fallback), and DISABLE as Default with VID 1 or as Custom with
// another valid VID.
#define SW_DOT1Q_MODE_LIST(X)                                                                     \
	X(SW_Dot1Q_Mode, DISABLE) X(SW_Dot1Q_Mode, FALLBACK) X(SW_Dot1Q_Mode, CHECK) X(SW_Dot1Q_Mode, SECURE)

#define SW_EGRESS_MODE_LIST(X)                                                                    \
	X(SW_Egress_Mode, UNMODIFY_EGRESS) X(SW_Egress_Mode, UNTAGGED_EGRESS)                      \
	X(SW_Egress_Mode, TAGGED_EGRESS) X(SW_Egress_Mode, ADD_TAG)

// NO_LIMIT is 0, so a zeroed setting means no limit. From 128K on the names double at each step,
// and keywords 28 to 40 follow the same order: 1M is 4 here and 32 there.
#define SW_RATE_LIST(X)                                                                           \
	X(SW_Rate, NO_LIMIT) X(SW_Rate, 128K) X(SW_Rate, 256K) X(SW_Rate, 512K) X(SW_Rate, 1M)     \
	X(SW_Rate, 2M) X(SW_Rate, 4M) X(SW_Rate, 8M) X(SW_Rate, 16M) X(SW_Rate, 32M)               \
	X(SW_Rate, 64M) X(SW_Rate, 128M) X(SW_Rate, 256M)

// 1522 is 0 and 1632 is 1, the two values that Switch_Max_Frame_Size_Status stores. LAST is 2,
// which is also the number of real sizes before it.
#define SW_MAX_FRAME_SIZE_LIST(X)                                                                 \
	X(SW_Max_Frame_Size, 1522) X(SW_Max_Frame_Size, 1632) X(SW_Max_Frame_Size, LAST)           \
	X(SW_Max_Frame_Size, UNDEFINED)

#define SW_PORT_TYPE_LIST(X)                                                                      \
	X(SW_Port_Type, NO) X(SW_Port_Type, CPU) X(SW_Port_Type, COPPER) X(SW_Port_Type, SFP)      \
	X(SW_Port_Type, HWTX) X(SW_Port_Type, LAST) X(SW_Port_Type, UNDEFINED)

// The distance to the keywords is 40, since DEFAULT is 1 here and 41 there: keyword TRUNK, 43, is
// type 3. CUSTOM makes the VLAN summaries add their custom settings note.
#define SW_VLAN_PORT_TYPE_LIST(X)                                                                 \
	X(SW_VLAN_Port_Type, NO) X(SW_VLAN_Port_Type, DEFAULT) X(SW_VLAN_Port_Type, ACCESS)        \
	X(SW_VLAN_Port_Type, TRUNK) X(SW_VLAN_Port_Type, CUSTOM) X(SW_VLAN_Port_Type, LAST)        \
	X(SW_VLAN_Port_Type, UNDEFINED)

// The settings' values come first, 0 to 44, then the five SW_ names, 45 to 49, then the rest up to
// 82. A name can stand here once, since a repeat would declare the same enumerator twice.
// Inserting one shifts what follows and breaks the assertions below.
#define SW_CONFIG_KEYWORD_LIST(X)                                                                 \
	X(SW_Config_Keyword, NO) X(SW_Config_Keyword, YES) X(SW_Config_Keyword, 1522)              \
	X(SW_Config_Keyword, 1632) X(SW_Config_Keyword, CPU) X(SW_Config_Keyword, COPPER)          \
	X(SW_Config_Keyword, SFP) X(SW_Config_Keyword, HWTX)                                       \
	X(SW_Config_Keyword, SPEED_AUTO_DUPLEX_AUTO) X(SW_Config_Keyword, SPEED_1000_DUPLEX_AUTO)  \
	X(SW_Config_Keyword, SPEED_100_DUPLEX_AUTO) X(SW_Config_Keyword, SPEED_10_DUPLEX_AUTO)     \
	X(SW_Config_Keyword, SPEED_AUTO_DUPLEX_FULL) X(SW_Config_Keyword, SPEED_AUTO_DUPLEX_HALF)  \
	X(SW_Config_Keyword, SPEED_1000_DUPLEX_FULL) X(SW_Config_Keyword, SPEED_1000_DUPLEX_HALF)  \
	X(SW_Config_Keyword, SPEED_100_DUPLEX_FULL) X(SW_Config_Keyword, SPEED_100_DUPLEX_HALF)    \
	X(SW_Config_Keyword, SPEED_10_DUPLEX_FULL) X(SW_Config_Keyword, SPEED_10_DUPLEX_HALF)      \
	X(SW_Config_Keyword, DISABLE) X(SW_Config_Keyword, FALLBACK) X(SW_Config_Keyword, CHECK)   \
	X(SW_Config_Keyword, SECURE) X(SW_Config_Keyword, UNMODIFY_EGRESS)                         \
	X(SW_Config_Keyword, UNTAGGED_EGRESS) X(SW_Config_Keyword, TAGGED_EGRESS)                  \
	X(SW_Config_Keyword, ADD_TAG) X(SW_Config_Keyword, NO_LIMIT) X(SW_Config_Keyword, 128K)    \
	X(SW_Config_Keyword, 256K) X(SW_Config_Keyword, 512K) X(SW_Config_Keyword, 1M)             \
	X(SW_Config_Keyword, 2M) X(SW_Config_Keyword, 4M) X(SW_Config_Keyword, 8M)                 \
	X(SW_Config_Keyword, 16M) X(SW_Config_Keyword, 32M) X(SW_Config_Keyword, 64M)              \
	X(SW_Config_Keyword, 128M) X(SW_Config_Keyword, 256M) X(SW_Config_Keyword, DEFAULT)       \
	X(SW_Config_Keyword, ACCESS) X(SW_Config_Keyword, TRUNK) X(SW_Config_Keyword, CUSTOM)      \
	X(SW_Config_Keyword, SW_COMMON) X(SW_Config_Keyword, SW_PORT) X(SW_Config_Keyword, SW_VLAN) \
	X(SW_Config_Keyword, SW_COS_USER_PRIO) X(SW_Config_Keyword, SW_COS_DSCP)                   \
	X(SW_Config_Keyword, MAX_FRAME_SIZE) X(SW_Config_Keyword, PORT_TYPE)                       \
	X(SW_Config_Keyword, AUTO_MODE) X(SW_Config_Keyword, VID)                                  \
	X(SW_Config_Keyword, VID_FORCE_DEFAULT) X(SW_Config_Keyword, DOT1Q_MODE)                   \
	X(SW_Config_Keyword, DISCARD_TAGGED) X(SW_Config_Keyword, DISCARD_UNTAGGED)                \
	X(SW_Config_Keyword, EGRESS_MODE) X(SW_Config_Keyword, USE_CORE_TAG)                       \
	X(SW_Config_Keyword, EGRESS_RATE) X(SW_Config_Keyword, LIMIT_MGMT)                         \
	X(SW_Config_Keyword, COUNT_IFG) X(SW_Config_Keyword, COUNT_PRE) X(SW_Config_Keyword, PRI0RATE) \
	X(SW_Config_Keyword, PRI1RATE) X(SW_Config_Keyword, PRI2RATE) X(SW_Config_Keyword, PRI3RATE) \
	X(SW_Config_Keyword, PRIOMAPRULE) X(SW_Config_Keyword, IP_PRIO) X(SW_Config_Keyword, USER_PRIO) \
	X(SW_Config_Keyword, TRAFF_CLASS) X(SW_Config_Keyword, DBNUM) X(SW_Config_Keyword, VLAN_VID) \
	X(SW_Config_Keyword, VID_PRI_OVERRIDE) X(SW_Config_Keyword, VID_PRIORITY)                  \
	X(SW_Config_Keyword, SID) X(SW_Config_Keyword, VID_POLICY) X(SW_Config_Keyword, MEMBER_TAG_P) \
	X(SW_Config_Keyword, PORT_STATE_P) X(SW_Config_Keyword, V)                                 \
	X(SW_Config_Keyword, VLAN_PORT_TYPE) X(SW_Config_Keyword, VLAN_PORT_LIST)                  \
	X(SW_Config_Keyword, LAST) X(SW_Config_Keyword, UNDEFINED)

// Declares the enumeration, its text table on the given type name (plus optional table
// overrides) and its short- and full-name functions.
#define SW_ENUM_FAMILY(family, type_name, list, ...)                                              \
	enum family : int32_t { list(SW_ENUM_VALUE) };                                             \
	struct family##_Texts {                                                                    \
		static constexpr std::string_view Type = type_name;                                \
		static constexpr std::string_view Names[] = {list(SW_ENUM_NAME)};                  \
		__VA_ARGS__                                                                        \
	};                                                                                         \
	using family##_Table = Enum_Text_t<family##_Texts>;                                         \
	const char *family##_Short_Name(uint32_t value);                                           \
	const char *family##_Full_Name(uint32_t value);

// Speed and duplex have one table: the full text is the short text.
SW_ENUM_FAMILY(SW_Auto_Mode, "", SW_AUTO_MODE_LIST,
	       static constexpr std::string_view Undefined_Full = "SPEED_UNDEFINED";)
// These three carry the switch driver's value names.
SW_ENUM_FAMILY(SW_Dot1Q_Mode, "GT", SW_DOT1Q_MODE_LIST)
SW_ENUM_FAMILY(SW_Egress_Mode, "GT", SW_EGRESS_MODE_LIST)
SW_ENUM_FAMILY(SW_Rate, "GT", SW_RATE_LIST)
SW_ENUM_FAMILY(SW_Max_Frame_Size, "SW_Max_Frame_Size", SW_MAX_FRAME_SIZE_LIST)
SW_ENUM_FAMILY(SW_Port_Type, "SW_Port_Type", SW_PORT_TYPE_LIST)
SW_ENUM_FAMILY(SW_VLAN_Port_Type, "SW_VLAN_Port_Type", SW_VLAN_PORT_TYPE_LIST)
SW_ENUM_FAMILY(SW_Config_Keyword, "SW_Config_Keyword", SW_CONFIG_KEYWORD_LIST)

#undef SW_ENUM_FAMILY

static_assert(SW_Auto_Mode_Table::Count == 12 && SW_Dot1Q_Mode_Table::Count == 4 &&
	      SW_Egress_Mode_Table::Count == 4 && SW_Rate_Table::Count == 13 &&
	      SW_Max_Frame_Size_Table::Count == 4 && SW_Port_Type_Table::Count == 7 &&
	      SW_VLAN_Port_Type_Table::Count == 7 && SW_Config_Keyword_Table::Count == 85);
// Fixes the first number of several value groups that repeat another list, so a keyword becomes
// that list's value by subtraction: NO_LIMIT is 28, so 31 is rate 3, 512K. Two names swapped
// inside a group would still pass, so their order has to be kept by hand.
static_assert(SW_Config_Keyword_SPEED_AUTO_DUPLEX_AUTO == 8 && SW_Config_Keyword_DISABLE == 20 &&
	      SW_Config_Keyword_UNMODIFY_EGRESS == 24 && SW_Config_Keyword_NO_LIMIT == 28 &&
	      SW_Config_Keyword_DEFAULT == 41 && SW_Config_Keyword_CUSTOM == 44 &&
	      SW_Config_Keyword_SW_COMMON == 45 && SW_Config_Keyword_SW_COS_DSCP == 49 &&
	      SW_Config_Keyword_MAX_FRAME_SIZE == 50 && SW_Config_Keyword_TRAFF_CLASS == 71 &&
	      SW_Config_Keyword_DBNUM == 72 && SW_Config_Keyword_V == 80 &&
	      SW_Config_Keyword_VLAN_PORT_LIST == 82 && SW_Config_Keyword_LAST == 83 &&
	      SW_Config_Keyword_UNDEFINED == 84);

// The keyword whose short text is exactly the text; UNDEFINED for a null, empty or unknown one.
SW_Config_Keyword SW_Config_Keyword_From_Name(const char *text);
// For text that need not be NUL-terminated, such as a slice of a longer line. A pointer that may
// be null belongs in the overload above, because building a string_view from a null pointer is
// undefined.
SW_Config_Keyword SW_Config_Keyword_From_Name(std::string_view text);

// Display texts. The pointer forms give nullptr out of range; the buffer forms copy the text
// and return true, and leave the buffer unchanged (false) out of range or when it does not fit.
const char *SW_Auto_Mode_Long_Text(uint32_t value);
// Takes uint32_t although the enumeration is int32_t: a negative value turns into a huge one, -1
// into 4294967295, far above the table sizes. Callers that print have to replace the null first,
// as Or_Empty does in switch_status.cpp.
const char *SW_Dot1Q_Mode_Display(uint32_t value);
const char *SW_Egress_Mode_Display(uint32_t value);
const char *SW_Rate_Display(uint32_t value);
const char *SW_Member_Tag_Display(uint32_t value);
const char *SW_Port_Speed_Display(uint32_t value);

// With false the buffer keeps what it held before, so give it a start value or test the result; an
// uninitialised buffer would stay so.
bool SW_Auto_Mode_Text(uint32_t value, char *buffer, std::size_t size);
bool SW_Dot1Q_Mode_Text(uint32_t value, char *buffer, std::size_t size);
bool SW_Egress_Mode_Text(uint32_t value, char *buffer, std::size_t size);
bool SW_Rate_Text(uint32_t value, char *buffer, std::size_t size);
bool SW_Member_Tag_Text(uint32_t value, char *buffer, std::size_t size);
bool SW_Port_Speed_Text(uint32_t value, char *buffer, std::size_t size);
