/*
 * Stands in for the daemon's program object so that command dispatch can be tested without
 * touching the machine. Simple settings are plain fields that the overrides read and write, while
 * work belonging to other parts is only noted as text through Record. A test sets the result
 * fields, sends a request, then compares Calls_Take with the calls it expects. Driver requests go
 * through a real driver object to the fake device, so that code is exercised as well.
 */
#pragma once
// The program object as the command server sees it, for its tests and its fuzz harnesses.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "daemon/records.h"
#include "daemon/socket_server.h"
#include "hardware/kelto_driver.h"
#include "hardware/testing/fake_kelto_device.h"

// The program object as the dispatcher sees it: a real driver object over a fake device, and
// the work of other parts recorded by name.
class Fake_Program_t : public ZEM_Socket_Program_t {
public:
	// Points the driver at the fake device and fills the tables with patterns that differ by step,
	// so a reply taken from the wrong table or offset shows up. Values wrap at 256: Version[100]
	// is 300, stored as 44.
	Fake_Program_t()
	{
		Driver_Object.Device = &Device;
		Driver_Object.Log_Out = Log;
		for (std::size_t i = 0; i < sizeof(CRC); i++)
			CRC[i] = static_cast<uint8_t>(i);
		for (std::size_t i = 0; i < sizeof(Version); i++)
			Version[i] = static_cast<uint8_t>(i * 3);
		for (std::size_t i = 0; i < sizeof(SW_State); i++)
			SW_State[i] = static_cast<uint8_t>(i * 5);
	}
	~Fake_Program_t() override { std::fclose(Log); }

	KELTO_Driver_t &Driver() override { return Driver_Object; }
	int Channels_Get() override { return Channels; }
	bool Log_Enable_Get() override { return Log_Flag; }
	void Log_Enable_Set(bool enable) override { Log_Flag = enable; }
	int32_t Reload_Time_Get() override { return Reload; }
	void Reload_Time_Set(int32_t seconds) override { Reload = seconds; }
	int32_t Test_HWTX_Get() override { return HWTX; }
	void Test_HWTX_Set(int32_t enable) override { HWTX = enable; }
	std::span<uint8_t> Monitor_Counts() override { return Monitor; }
	std::span<const uint8_t> CRC32_Table() override { return CRC; }
	std::span<const uint8_t> Version_Info() override { return Version; }

	void ZEM_Start() override { Record("ZEM_Start"); }
	void System_Reboot() override { Record("System_Reboot"); }
	void Config_Load_Defaults() override { Record("Config_Load_Defaults"); }
	bool Config_Load() override { return Record("Config_Load"); }
	// Record returns true, so the result field alone decides the answer, and the call is noted
	// even when a failure is simulated.
	bool Config_Save() override { return Record("Config_Save") && Config_Save_Result; }
	int Config_Apply(const ZEM_Config_Record_t &record, const ZEM_Config_Record_t &old) override
	{
		// Compares addresses, not contents: a caller passing equal copies of the two global
		// records is noted as using other records.
		Record(&record == &ZEM_Config_Current && &old == &ZEM_Config_Applied
			       ? "Config_Apply"
			       : "Config_Apply of other records");
		return Apply_Result;
	}
	std::string Config_Apply_Refusal() override { return Apply_Refusal; }
	void Switch_Defaults() override { Record("Switch_Defaults"); }
	void Switch_Apply() override { Record("Switch_Apply"); }
	bool Switch_Text_Load(const char *path) override
	{
		return Record(std::string("Switch_Text_Load ") + path) && Switch_Load_Result;
	}
	bool Switch_Text_Save(const char *path) override
	{
		return Record(std::string("Switch_Text_Save ") + path) && Switch_Save_Result;
	}
	bool Switch_Load_And_Configure(const char *path) override
	{
		return Record(std::string("Switch_Load_And_Configure ") + path);
	}
	bool File_Remove(const char *path) override { return Record(std::string("File_Remove ") + path); }
	std::span<const uint8_t> Switch_State_Read() override
	{
		Record("Switch_State_Read");
		return SW_State;
	}
	bool Local_Time_Set(const char *text) override
	{
		return Record(std::string("Local_Time_Set ") + text);
	}
	bool SFP_Data_Get(int32_t code, int32_t port, uint8_t (&data)[257]) override
	{
		// Every byte gets the low byte of code plus port, so code 3 and port 4 fill all 257 bytes
		// with 7, and a test can tell which request produced the data.
		std::memset(data, code + port, sizeof(data));
		return Record("SFP_Data_Get " + std::to_string(code) + " " + std::to_string(port));
	}

	// Swapping under the lock hands over the list and empties it in one step, so each call returns
	// only what was recorded since the one before.
	std::vector<std::string> Calls_Take()
	{
		std::lock_guard lock(Mutex);
		std::vector<std::string> calls;
		calls.swap(Calls);
		return calls;
	}

	// Declared ahead of Driver_Object, which keeps a pointer to it, so the device is destroyed
	// after the driver.
	Fake_KELTO_Device_t Device;
	KELTO_Driver_t Driver_Object;
	std::FILE *Log = std::tmpfile();
	int Channels = 8;
	bool Log_Flag = false;
	int32_t Reload = 0;
	int32_t HWTX = 0;
	int Apply_Result = 1;
	std::string Apply_Refusal;
	bool Switch_Load_Result = true;
	bool Switch_Save_Result = true;
	bool Config_Save_Result = true;
	uint8_t Monitor[1152] = {};
	uint8_t CRC[560];
	uint8_t Version[736];
	uint8_t SW_State[17640];

private:
	bool Record(const std::string &call)
	{
		// The server may run on its own thread while the test takes the calls, so both sides lock.
		std::lock_guard lock(Mutex);
		Calls.push_back(call);
		return true;
	}
	std::mutex Mutex;
	std::vector<std::string> Calls;
};
