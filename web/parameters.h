#pragma once
// The form fields of the web pages: each is bound to one member of a record that the page
// context holds, and renders itself as HTML table cells (editable, read-only, select). A field
// never changes its record; the form decoder writes posted values back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_Abstract_t(void *value, std::string title, std::string name, int32_t page,
				 int32_t max_length, std::string css_class);
	virtual ~ZEM_Parameter_Abstract_t() = default;
	ZEM_Parameter_Abstract_t(const ZEM_Parameter_Abstract_t &) = delete;
	ZEM_Parameter_Abstract_t &operator=(const ZEM_Parameter_Abstract_t &) = delete;

	// The value as display text (not yet escaped).
	virtual std::string Value_Str_Get() const = 0;
	// The editable cell (a text input here); row: in "<tr>".."</tr>"; title: a title cell first.
	virtual std::string HTML_Input_Get(int row, int title) const;
	// The read-only cell.
	virtual std::string HTML_Value_Get(int row, int title) const;

	void *Value;
	std::string Title;
	std::string Name;
	int32_t Page;
	int32_t Max_Length;
	std::string Class;

protected:
	// The title cell (when asked) and the cells, in a row (when asked).
	std::string Cells_Wrap(const std::string &cells, int row, int title) const;
	virtual const char *Title_Class() const { return "parameter_title"; }
	std::string Text_Input() const;
	std::string Select(const std::string &options) const;
};

// A read-only class: its editable cell is the read-only one.
template <typename Base>
class ZEM_Parameter_State_Of_t : public Base {
public:
	using Base::Base;
	std::string HTML_Input_Get(int row, int title) const override { return this->HTML_Value_Get(row, title); }
};

// A text member of a record: read up to its NUL or its size, whichever comes first.
class ZEM_Parameter_STR_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_STR_t(char *value, std::size_t size, std::string title, std::string name,
			    int32_t page, int32_t max_length);
	template <std::size_t N>
	ZEM_Parameter_STR_t(char (&value)[N], std::string title, std::string name, int32_t page,
			    int32_t max_length)
		: ZEM_Parameter_STR_t(value, N, std::move(title), std::move(name), page, max_length)
	{
	}
	std::string Value_Str_Get() const override;
	// Points the field at another buffer (the time texts move).
	void Value_Set(char *value, std::size_t size);

	std::size_t Value_Size;
};

class ZEM_Parameter_State_STR_t : public ZEM_Parameter_State_Of_t<ZEM_Parameter_STR_t> {
public:
	template <typename... Args>
	explicit ZEM_Parameter_State_STR_t(Args &&...args)
		: ZEM_Parameter_State_Of_t<ZEM_Parameter_STR_t>(std::forward<Args>(args)...)
	{
		Class = "parameter_value";
	}
};

class ZEM_Parameter_IP_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_IP_t(int32_t *value, std::string title, std::string name, int32_t page,
			   int32_t max_length);
	std::string Value_Str_Get() const override;
};

class ZEM_Parameter_MAC_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_MAC_t(uint8_t *value, std::string title, std::string name, int32_t page,
			    int32_t max_length);
	std::string Value_Str_Get() const override;
};

// A 32-bit int, or a 16-bit one (a port's VID) read as 16 bits.
class ZEM_Parameter_INT_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_INT_t(int32_t *value, std::string title, std::string name, int32_t page,
			    int32_t max_length);
	ZEM_Parameter_INT_t(uint16_t *value, std::string title, std::string name, int32_t page,
			    int32_t max_length);
	std::string Value_Str_Get() const override;

	std::size_t Value_Width = 4;
};

class ZEM_Parameter_State_USHORT_t : public ZEM_Parameter_State_Of_t<ZEM_Parameter_Abstract_t> {
public:
	ZEM_Parameter_State_USHORT_t(uint16_t *value, std::string title, std::string name, int32_t page,
				     int32_t max_length);
	std::string Value_Str_Get() const override;
};

class ZEM_Parameter_BYTE_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_BYTE_t(uint8_t *value, std::string title, std::string name, int32_t page,
			     int32_t max_length);
	std::string Value_Str_Get() const override;
};

// The read-only forms of the text-input classes: the same value, shown as a cell.
#define ZEM_PARAMETER_STATE_CLASS(state, base)                                                  \
	class state : public ZEM_Parameter_State_Of_t<base> {                                   \
	public:                                                                                 \
		template <typename... Args>                                                     \
		explicit state(Args &&...args) : ZEM_Parameter_State_Of_t<base>(std::forward<Args>(args)...) \
		{                                                                               \
			Class = "parameter_value";                                              \
		}                                                                               \
	};
ZEM_PARAMETER_STATE_CLASS(ZEM_Parameter_State_IP_t, ZEM_Parameter_IP_t)
ZEM_PARAMETER_STATE_CLASS(ZEM_Parameter_State_MAC_t, ZEM_Parameter_MAC_t)
ZEM_PARAMETER_STATE_CLASS(ZEM_Parameter_State_INT_t, ZEM_Parameter_INT_t)
ZEM_PARAMETER_STATE_CLASS(ZEM_Parameter_State_BYTE_t, ZEM_Parameter_BYTE_t)
#undef ZEM_PARAMETER_STATE_CLASS

// A byte flag, or the low byte of a 32-bit flag.
class ZEM_Parameter_BOOL_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_BOOL_t(uint8_t *value, std::string title, std::string name, int32_t page,
			     std::string text_true, std::string text_false, int32_t max_length);
	ZEM_Parameter_BOOL_t(int32_t *value, std::string title, std::string name, int32_t page,
			     std::string text_true, std::string text_false, int32_t max_length);
	std::string Value_Str_Get() const override;
	std::string HTML_Input_Get(int row, int title) const override;
	bool Flag() const;

	std::string Text_True;
	std::string Text_False;
	std::size_t Value_Width = 1;
};

class ZEM_Parameter_BOOL_Checked_t : public ZEM_Parameter_BOOL_t {
public:
	template <typename T>
	ZEM_Parameter_BOOL_Checked_t(T *value, std::string title, std::string name, int32_t page)
		: ZEM_Parameter_BOOL_t(value, std::move(title), std::move(name), page, "yes", "no", 3)
	{
	}
	std::string HTML_Input_Get(int row, int title) const override;
};

class ZEM_Parameter_State_BOOL_t : public ZEM_Parameter_State_Of_t<ZEM_Parameter_BOOL_t> {
public:
	template <typename... Args>
	explicit ZEM_Parameter_State_BOOL_t(Args &&...args)
		: ZEM_Parameter_State_Of_t<ZEM_Parameter_BOOL_t>(std::forward<Args>(args)...)
	{
		Class = "parameter_value";
	}
};

class ZEM_Parameter_BOOL_BIT_Checked_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_BOOL_BIT_Checked_t(uint32_t *value, int bit, std::string title, std::string name,
					 int32_t page, std::string text_true, std::string text_false,
					 int32_t max_length);
	std::string Value_Str_Get() const override;
	std::string HTML_Input_Get(int row, int title) const override;
	virtual std::string HTML_Select_Get(int row, int title) const;
	bool Bit_Set() const;

	int Bit;
	std::string Text_True;
	std::string Text_False;
};

class ZEM_Parameter_State_BOOL_BIT_Checked_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_State_BOOL_BIT_Checked_t(uint32_t *value, std::string title, std::string name,
					       int32_t page, int32_t max_length);
	std::string Value_Str_Get() const override;
	std::string HTML_Input_Get(int row, int title) const override;
	std::string HTML_Select_Get(int row, int title) const;

	int Bit = 0;
	std::string Text_True;
	std::string Text_False;
};

class ZEM_Parameter_Loopback_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_Loopback_t(uint8_t *value, std::string title, std::string name, int32_t page,
				 int32_t max_length);
	std::string Value_Str_Get() const override;
	std::string HTML_Input_Get(int row, int title) const override;
};

class ZEM_Parameter_State_Loopback_t : public ZEM_Parameter_State_Of_t<ZEM_Parameter_Loopback_t> {
public:
	template <typename... Args>
	explicit ZEM_Parameter_State_Loopback_t(Args &&...args)
		: ZEM_Parameter_State_Of_t<ZEM_Parameter_Loopback_t>(std::forward<Args>(args)...)
	{
		Class = "parameter_value";
	}
};

// A channel's E1 mode from its three mode bytes; Value stays null.
class ZEM_Parameter_E1_Mode_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_E1_Mode_t(uint8_t *mode_e0, uint8_t *mode_ami, uint8_t *mode_omc,
				std::string title, std::string name, int32_t page, int32_t max_length);
	std::string Value_Str_Get() const override;
	std::string HTML_Input_Get(int row, int title) const override;

	uint8_t *Value_E0, *Value_AMI, *Value_OMC;
	// As last evaluated; every rendering evaluates them again.
	mutable bool E0 = false, E1 = true, HDB = true, AMI = false, OMC = false;

private:
	void Flags_Evaluate() const;
};

class ZEM_Parameter_State_E1_Mode_t : public ZEM_Parameter_State_Of_t<ZEM_Parameter_E1_Mode_t> {
public:
	template <typename... Args>
	explicit ZEM_Parameter_State_E1_Mode_t(Args &&...args)
		: ZEM_Parameter_State_Of_t<ZEM_Parameter_E1_Mode_t>(std::forward<Args>(args)...)
	{
		Class = "parameter_value";
	}
};

// A port's 802.1Q mode: a byte, or the low byte of a 32-bit mode member of the switch records.
class ZEM_Parameter_VLAN_Dot1Q_Mode_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_VLAN_Dot1Q_Mode_t(uint8_t *value, std::string title, std::string name, int32_t page,
					int32_t max_length);
	ZEM_Parameter_VLAN_Dot1Q_Mode_t(int32_t *value, std::string title, std::string name, int32_t page,
					int32_t max_length);
	std::string Value_Str_Get() const override;
	std::string HTML_Input_Get(int row, int title) const override;
	uint8_t Mode() const;

	std::size_t Value_Width = 1;
};

// The mode as read back from the switch, in the page's words (Default, Trunk, Access).
class ZEM_Parameter_State_VLAN_Dot1Q_Mode_t : public ZEM_Parameter_State_Of_t<ZEM_Parameter_VLAN_Dot1Q_Mode_t> {
public:
	template <typename... Args>
	explicit ZEM_Parameter_State_VLAN_Dot1Q_Mode_t(Args &&...args)
		: ZEM_Parameter_State_Of_t<ZEM_Parameter_VLAN_Dot1Q_Mode_t>(std::forward<Args>(args)...)
	{
		Class = "parameter_value";
	}
	std::string Value_Str_Get() const override;
};

class ZEM_Parameter_Button_Submit_t : public ZEM_Parameter_Abstract_t {
public:
	ZEM_Parameter_Button_Submit_t(uint32_t *value, std::string title, std::string name, int32_t page,
				      std::string attributes, int32_t max_length);
	std::string Value_Str_Get() const override;
	std::string HTML_Input_Get(int row, int title) const override;

	std::string Attributes;

protected:
	const char *Title_Class() const override { return "parameter_submit"; }
};
