/*
 * Builds a table of the installed software's versions and prints it. Collection appends items one
 * after another to a record the caller passes in: host name, installed files with size and CRC-32,
 * OS, then serial and hardware texts from the board data file. Every append goes through one
 * function that cuts texts to the field size and marks the record valid. Printing works from a
 * record alone, so it also serves one received from elsewhere, and it tells file items from plain
 * texts by a nonzero CRC.
 */
#include "daemon/version_info.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/command_runner.h"
#include "hardware/file_crc32.h"
#include "daemon/daemon_runtime.h"
#include "daemon/processor.h"
#include "daemon/socket_server.h"

namespace {

// Taking the array by reference lets only 32-byte fields in, so sizeof is the real field size.
// Null text leaves the field all zero.
void Text_Copy(char (&field)[32], const char *text)
{
	// Clearing first matters: strncpy writes at most 31 characters and adds no terminator to
	// longer text, so the last byte must already be zero.
	std::memset(field, 0, sizeof(field));
	if (text)
		std::strncpy(field, text, sizeof(field) - 1);
}

struct FPGA_Image_t {
	uint32_t CRC;
	const char *Version;
	const char *Features;
};

// Keyed by the CRC-32 of the image file; an image without a row here is reported as unknown.
constexpr FPGA_Image_t FPGA_Images[] = {
	{0x05F7A090, "V05", "8E1"},
	{0xE0E1C0EE, "V08", "1...8E1"},
	{0xF5AE3D64, "V10", "KOST/MERV"},
	{0x9D64CAC6, "V22", "16...32E1"},
	{0x30ACDCEA, "V37", "SFP, Watchdog"},
	{0x3FE42040, "V47", "SFP, Watchdog, Slave Mode"},
	{0xBC92B071, "V48", "SFP, Watchdog, Slave Mode, No Debug Console"},
	{0x4025F724, "V57", "SFP 1E1"},
	{0xFF6C4ED3, "V58", "SFP 2E1"},
};

// The text after prefix among the file's zero-terminated texts, at most 31 characters.
std::string Board_Data_Text(const std::vector<char> &data, const char *prefix)
{
	const std::size_t n = std::strlen(prefix);
	std::size_t start = 0;
	// With the bytes "hw=2", 0, "sn=17", 0 and prefix "sn=", the first text spans 0 to 4 and
	// fails; start becomes 5, end 10, and "17" is returned. The last text may lack its zero, since
	// the scan also stops at the end of the data.
	while (start < data.size()) {
		std::size_t end = start;
		while (end < data.size() && data[end] != 0)
			end++;
		// The length test comes first so that memcmp never reads beyond a text shorter than the
		// prefix. The prefix must open the text, and the first match wins.
		if (end - start >= n && std::memcmp(&data[start], prefix, n) == 0)
			return std::string(&data[start + n], std::min<std::size_t>(end - start - n, 31));
		start = end + 1;
	}
	return {};
}

} // namespace

ZEM_Version_Info_t *Version_Info_Process_Record()
{
	static ZEM_Version_Info_t record{};
	return &record;
}

void Version_Info_Add(ZEM_Version_Info_t &info, const char *name, const char *version,
		      const char *description, uint32_t crc, uint32_t size)
{
	// A full record drops the item silently; the items already held stay as they are.
	if (info.Count >= ZEM_Version_Info_Items_Max)
		return;
	ZEM_Version_Info_Item_t &item = info.Items[info.Count];
	Text_Copy(item.Name, name);
	Text_Copy(item.Version, version);
	Text_Copy(item.Description, description);
	item.CRC = crc;
	item.Size = size;
	info.Count++;
	info.Valid = 1;
}

int FPGA_Image_Identify(uint32_t crc, char *version, char *features, int size)
{
	// One size covers both buffers. With size 0 neither is touched, so they may be null and just
	// the return value counts.
	if (size > 0) {
		version[0] = 0;
		features[0] = 0;
	}
	for (const FPGA_Image_t &image : FPGA_Images)
		if (image.CRC == crc) {
			if (size > 0) {
				std::snprintf(version, size, "%s", image.Version);
				std::snprintf(features, size, "%s", image.Features);
			}
			return 1;
		}
	return 0;
}

// Appends without clearing info first, so a fresh table needs a zeroed record. A full run adds at
// most seven items, which is the record's capacity.
void Version_Info_Collect(AT91_IRQ_Test_Processor_t &program, ZEM_Version_Info_t &info)
{
	const Daemon_Setup_t &setup = Daemon_Setup_Get();
	char host[100];
	Hostname_Read(host, sizeof(host));
	Version_Info_Add(info, "host", host, "", 0, 0);

	const struct {
		const std::string &Path;
		const char *Name;
	} files[] = {{setup.Application_Path, "application"},
		     {setup.Driver_File_Path, "driver"},
		     {setup.FPGA_Path, "fpga"}};
	for (const auto &file : files) {
		uint32_t size = 0, crc = 0;
		// A file that cannot be read gets no row, and the remaining files are still tried.
		if (!File_Size_CRC32_Get(file.Path.c_str(), crc, size))
			continue;
		char image_version[32], features[32];
		// Runs for each file, but only the fpga row uses image_version. The feature text becomes
		// the description and stays empty when the CRC is not in the table.
		FPGA_Image_Identify(crc, image_version, features, sizeof(image_version));
		char version[64];
		if (std::strcmp(file.Name, "application") == 0) {
			std::snprintf(version, sizeof(version), "V%s", ZEM_App_Version);
		} else if (std::strcmp(file.Name, "driver") == 0) {
			char driver[64] = {};
			// The call is given one byte less than the buffer and the last byte is zeroed
			// afterwards, so the text ends inside the buffer. On failure the version is a bare
			// "V".
			if (!program.Driver_Version_Get(driver, sizeof(driver) - 1))
				driver[0] = 0;
			driver[sizeof(driver) - 1] = 0;
			std::snprintf(version, sizeof(version), "V%.40s", driver);
		} else {
			std::snprintf(version, sizeof(version), "V%s", image_version);
		}
		Version_Info_Add(info, file.Name, version, features, crc, size);
	}

	Command_Request_t uname;
	uname.Text = "uname -v";
	uname.Capture_Output = true;
	std::string os = Command_Runner_Get().Run(uname).Output;
	// Drops the first two words of the output: in "#1 SMP text" the spaces are at 2 and 6, so
	// "text" remains. With fewer than two spaces the result is empty, and the os row is still
	// added.
	std::size_t at = os.find(' ');
	at = at == std::string::npos ? at : os.find(' ', at + 1);
	os = at == std::string::npos ? std::string() : os.substr(at + 1);
	while (!os.empty() && (os.back() == '\n' || os.back() == '\r'))
		os.pop_back();
	Version_Info_Add(info, "os", os.c_str(), "", 0, 0);

	if (std::FILE *file = std::fopen(setup.Board_Data_Path.c_str(), "rb")) {
		std::vector<char> data;
		char buffer[4096];
		std::size_t n;
		// The size limit is tested after the read, so a block read once 1 MiB is held is discarded
		// and memory use stays bounded.
		while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && data.size() < (1u << 20))
			data.insert(data.end(), buffer, buffer + n);
		std::fclose(file);
		const std::string sn = Board_Data_Text(data, "sn=");
		if (!sn.empty())
			Version_Info_Add(info, "sn", sn.c_str(), "", 0, 0);
		const std::string hw = Board_Data_Text(data, "hw=");
		if (!hw.empty())
			Version_Info_Add(info, "hw", hw.c_str(), "", 0, 0);
	}
}

int Software_Version_Print(const ZEM_Version_Info_t *info, std::FILE *out, bool description, bool skip)
{
	std::fprintf(out, "\r\n");
	std::fprintf(out, "Brisa ZEM Software:\r\n");
	if (!info || !info->Valid) {
		std::fprintf(out, " - failed\r\n");
		return 0;
	}
	// Count is clamped because a record from outside could claim more items than the array has.
	const uint32_t count = std::min<uint32_t>(info->Count, ZEM_Version_Info_Items_Max);
	for (uint32_t i = 0; i < count; ++i) {
		const ZEM_Version_Info_Item_t &item = info->Items[i];
		// The texts come from a record that may have crossed a socket: never past the field.
		const std::string name(item.Name, strnlen(item.Name, sizeof(item.Name)));
		const std::string version(item.Version, strnlen(item.Version, sizeof(item.Version)));
		const std::string text(item.Description, strnlen(item.Description, sizeof(item.Description)));
		if (item.CRC != 0) {
			std::fprintf(out, "%12s: %-15s %08X (%d bytes)", name.c_str(), version.c_str(), item.CRC,
				     static_cast<int>(item.Size));
		} else if (skip) {
			// With skip set, rows without a CRC, such as host, os, sn and hw, are left out.
			continue;
		} else if (name.empty()) {
			std::fprintf(out, "%12s: - failed\r\n", name.c_str());
			continue;
		} else {
			std::fprintf(out, "%12s: %-15s", name.c_str(), version.c_str());
		}
		if (description && !text.empty())
			std::fprintf(out, " (%s)", text.c_str());
		std::fprintf(out, "\r\n");
	}
	return info->Valid;
}
