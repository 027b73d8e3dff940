#pragma once
// Printers of SFF-8472 pages. The page operations call the field and value formatting
// through the table, so a derived printer may replace those alone.

#include <cstdint>
#include <cstdio>

struct SFP_Named_Register_t {
	const char *Name;
	uint32_t Value;
};

class SFP_Data_Log_Abstract {
public:
	// Slots 0 to 6, in this order.
	virtual void Log_Info_Page(const uint8_t *page) = 0;
	virtual void Log_Diag_Page(const uint8_t *page) = 0;
	// "<label>: " then count bytes from offset, each with the format, then a line end.
	virtual void Log_Field(const uint8_t *page, const char *format, const char *label, int offset,
			       int count) = 0;
	// The big-endian 16-bit value (signed when asked) divided by scale.
	virtual float Decode_Value(const uint8_t *bytes, unsigned scale, bool is_signed) = 0;
	virtual void Log_Hex(const uint8_t *bytes, int count) = 0;
	virtual void Log_Chars(const uint8_t *bytes, int count) = 0;
	virtual void Log_Register(const SFP_Named_Register_t &named) = 0;

	virtual ~SFP_Data_Log_Abstract() = default;
};

// Prints to standard output (tests give another stream).
class SFP_Data_Log_Console : public SFP_Data_Log_Abstract {
public:
	explicit SFP_Data_Log_Console(std::FILE *out = stdout) : Out(out) {}

	void Log_Info_Page(const uint8_t *page) override;
	void Log_Diag_Page(const uint8_t *page) override;
	void Log_Field(const uint8_t *page, const char *format, const char *label, int offset,
		       int count) override;
	float Decode_Value(const uint8_t *bytes, unsigned scale, bool is_signed) override;
	void Log_Hex(const uint8_t *bytes, int count) override;
	void Log_Chars(const uint8_t *bytes, int count) override;
	void Log_Register(const SFP_Named_Register_t &named) override;

	std::FILE *Out;
};
