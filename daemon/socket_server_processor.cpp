/*
 * Adapts the processor object to the interface that the command dispatcher calls, mostly by
 * forwarding to free functions. The configuration calls load and save the shared
 * ZEM_Config_Current record; the channel count and the file path come from Main_Arg, or from fixed
 * fallbacks while it is null.
 */
#include "daemon/socket_server_processor.h"

#include <unistd.h>

#include "daemon/config_apply.h"
#include "daemon/config_file.h"
#include "daemon/network.h"
#include "daemon/records.h"

int ZEM_Socket_Processor_Program_t::Channels_Get()
{
	return Processor.Main_Arg ? Processor.Main_Arg->Channels_Get() : ZEM_CHANNELS_MAX;
}

std::span<uint8_t> ZEM_Socket_Processor_Program_t::Monitor_Counts()
{
	// An empty span tells the caller that no counts are allocated; its size has to be looked at
	// before indexing.
	if (!Processor.Monitor_Counts)
		return {};
	return {reinterpret_cast<uint8_t *>(Processor.Monitor_Counts.get()),
		ZEM_CHANNELS_MAX * sizeof(ZEM_Monitor_Counts_t)};
}

std::string ZEM_Socket_Processor_Program_t::Config_Path() const
{
	return Processor.Main_Arg ? Processor.Main_Arg->Config_Get() : "/mnt/zem.cfg";
}

void ZEM_Socket_Processor_Program_t::Config_Load_Defaults()
{
	ZEM_Config_Load_Defaults(Channels_Get());
}

bool ZEM_Socket_Processor_Program_t::Config_Load()
{
	return ZEM_Config_Load(ZEM_Config_Current, Config_Path(), Channels_Get());
}

bool ZEM_Socket_Processor_Program_t::Config_Save()
{
	return ZEM_Config_Save(ZEM_Config_Current, Config_Path());
}

int ZEM_Socket_Processor_Program_t::Config_Apply(const ZEM_Config_Record_t &record,
						 const ZEM_Config_Record_t &old)
{
	return ZEM_Config_Apply(Processor, record, old, 1, 0, 1);
}

bool ZEM_Socket_Processor_Program_t::File_Remove(const char *path)
{
	// A file that is already absent gives false too, because unlink then fails.
	return ::unlink(path) == 0;
}

bool ZEM_Socket_Processor_Program_t::Local_Time_Set(const char *text)
{
	// The leading :: is needed: a plain call would find this one-argument method first and not
	// compile.
	return ::Local_Time_Set(text, false);
}
