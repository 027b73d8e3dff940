#pragma once
// The SPI slave control channel: a master board writes 1024-byte request frames to
// "/dev/spidev_slave1.0"; the control thread serves them through the command socket like any
// other client and writes a 1024-byte reply. Also the SPI daemon mode, which runs the thread
// alone beside a separate daemon.
//
// Where the board has the device, the simulator gives a Unix socket in its place: the device
// is then a SOCK_SEQPACKET connection, one frame per message.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/config_record.h"

class AT91_IRQ_Test_Processor_t;

constexpr std::size_t ZEM_SPI_Frame_Size = 1024;
constexpr std::size_t ZEM_SPI_Header_Size = 17;
constexpr std::size_t ZEM_SPI_Reply_Header_Size = 12;
constexpr std::size_t ZEM_SPI_Reply_Data_Max = ZEM_SPI_Frame_Size - ZEM_SPI_Reply_Header_Size;

// The request frame. The 32-bit words are little-endian, offset and length big-endian; the
// fields are bytes so that the layout is the wire's on any host.
struct ZEM_SPI_Frame_t {
	uint8_t Word[4];	// not looked at
	uint8_t Request_ID[4];	// echoed in the reply
	uint8_t Size[4];	// 1 to 1023, not used otherwise
	uint8_t Type;		// ZEM_Command
	uint8_t Offset[2];
	uint8_t Length[2];
	uint8_t Data[ZEM_SPI_Frame_Size - ZEM_SPI_Header_Size];

	uint32_t Request_ID_Get() const;
	int32_t Size_Get() const;
	uint16_t Offset_Get() const;
	uint16_t Length_Get() const;
	// Fills the header (the tests' and a master's side).
	void Header_Set(uint8_t type, uint32_t request_id, int32_t size, uint16_t offset, uint16_t length);
};

// The reply frame: value 0, the request id, the data length (0 for commands), the data.
struct ZEM_SPI_Reply_t {
	uint8_t Value[4];
	uint8_t Request_ID[4];
	uint8_t Length[4];
	uint8_t Data[ZEM_SPI_Reply_Data_Max];

	uint32_t Request_ID_Get() const;
	uint32_t Length_Get() const;
};

static_assert(sizeof(ZEM_SPI_Frame_t) == ZEM_SPI_Frame_Size);
static_assert(offsetof(ZEM_SPI_Frame_t, Data) == ZEM_SPI_Header_Size);
static_assert(sizeof(ZEM_SPI_Reply_t) == ZEM_SPI_Frame_Size);

// Where the thread finds its device and the board's scripts, and how it reboots; tests give
// temporary paths and a reboot of their own.
struct SPI_Control_Setup_t {
	std::string Device_Path = "/dev/spidev_slave1.0";
	std::string Stop_Script = "/mnt/stop";
	std::string Start_Script = "/mnt/start";
	std::function<int()> Reboot; // empty: System_Reboot
};
// Read by the thread without a lock: replaced only before it starts.
const SPI_Control_Setup_t &SPI_Control_Setup_Get();
// Replaces the setup for the whole process; returns the one in use before.
SPI_Control_Setup_t SPI_Control_Setup_Set(SPI_Control_Setup_t setup);

// True when the header is valid: type 1 to 20, size 1 to 1023, offset and length each at
// most 1023 and their sum at most 1024.
bool SPI_Control_Frame_Check(const ZEM_SPI_Frame_t &frame);

// The frame among the bytes read: the one at byte 0 when valid, else the one at byte 1. A
// frame counts only when its header lies within the bytes read, and a write request only when
// its data do too. The frame is copied out, zero past what was read.
bool SPI_Control_Frame_Take(const uint8_t *buffer, std::size_t received, ZEM_SPI_Frame_t &frame);

// Serves one request against the thread's working records and writes the 1024-byte reply to
// the device; true when a reply was written. No reply for an invalid header, a window that
// does not fit the reply or its record, a type without an answer, or a failed exchange with
// the daemon.
bool SPI_Control_Request_Process(AT91_IRQ_Test_Processor_t &program, int device, const ZEM_SPI_Frame_t &request,
				 ZEM_SPI_Reply_t &reply, ZEM_Config_Record_t &config, ZEM_State_Record_t &state,
				 ZEM_Statistic_Struct_t &statistic);

// The device: a SOCK_SEQPACKET connection when the path is a Unix socket, else the device
// opened for reading and writing; -1 on failure.
int SPI_Device_Open(const std::string &path);

// The thread body (argument: the program object): serves frames until the daemon's stop
// request, which also ends its wait for the device.
void *SPI_Control_Thread_Func(void *program);

// The SPI daemon mode's records: factory defaults, nothing read from the file. Once per
// process, as ZEM_Config_Init.
void ZEM_Config_Init_Defaults(AT91_IRQ_Test_Processor_t &program);

// The SPI daemon body: its records, the register blocks, the ack-only "/zem/tdm" server and
// the control thread, waited for; true when the thread could be created.
bool SPI_Daemon_Main(AT91_IRQ_Test_Processor_t &program);
