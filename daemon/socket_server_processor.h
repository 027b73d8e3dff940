/*
 * Binds the dispatcher's interface to one processor object: small fields are read and written in
 * place, and larger work is passed on. The processor is held by reference, so it must outlive this
 * object.
 */
#pragma once
// The command server's view of the device program's processor object.

#include "daemon/processor.h"
#include "daemon/socket_server.h"

class ZEM_Socket_Processor_Program_t : public ZEM_Socket_Program_t {
public:
	explicit ZEM_Socket_Processor_Program_t(AT91_IRQ_Test_Processor_t &processor)
		: Processor(processor)
	{
	}

	KELTO_Driver_t &Driver() override { return Processor; }
	int Channels_Get() override;
	// Any nonzero value reads as on, while the setter below stores just 1 or 0.
	bool Log_Enable_Get() override { return Processor.Log_Enable != 0; }
	void Log_Enable_Set(bool enable) override { Processor.Log_Enable = enable ? 1 : 0; }
	int32_t Reload_Time_Get() override { return Processor.Reload_Time; }
	void Reload_Time_Set(int32_t seconds) override { Processor.Reload_Time = seconds; }
	int32_t Test_HWTX_Get() override { return Processor.Test_HWTX; }
	void Test_HWTX_Set(int32_t enable) override { Processor.Test_HWTX = enable; }
	std::span<uint8_t> Monitor_Counts() override;
	// The span views the processor's own table and owns nothing, so it must not be kept longer
	// than the processor.
	std::span<const uint8_t> CRC32_Table() override { return Processor.CRC32_Table; }
	std::span<const uint8_t> Version_Info() override;

	void ZEM_Start() override { Processor.ZEM_Start(); }
	void System_Reboot() override;
	void Config_Load_Defaults() override;
	bool Config_Load() override;
	bool Config_Save() override;
	int Config_Apply(const ZEM_Config_Record_t &record, const ZEM_Config_Record_t &old) override;
	// Returned by value, so the caller's text stays as it is when a later apply changes the
	// processor's.
	std::string Config_Apply_Refusal() override { return Processor.Apply_Refusal; }
	void Switch_Defaults() override;
	void Switch_Apply() override;
	bool Switch_Text_Load(const char *path) override;
	bool Switch_Text_Save(const char *path) override;
	bool Switch_Load_And_Configure(const char *path) override;
	bool File_Remove(const char *path) override;
	std::span<const uint8_t> Switch_State_Read() override;
	bool Local_Time_Set(const char *text) override;
	bool SFP_Data_Get(int32_t code, int32_t port, uint8_t (&data)[257]) override;

private:
	std::string Config_Path() const;

	AT91_IRQ_Test_Processor_t &Processor;
};
