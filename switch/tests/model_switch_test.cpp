// The switch control against the switch-chip model: binding, apply, read-back, prints and
// mirroring, with every MII access going through requests 30003 and 30004.
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/stdout_capture.h"
#include "common/testing/temp_dir.h"
#include "switch/tests/model_device.h"
#include "switch/switch_apply.h"
#include "switch/switch_driver.h"
#include "switch/switch_mirroring.h"
#include "switch/switch_status.h"
#include "switch/switch_text.h"
#include "switch/switch_vlans.h"

namespace {

// Binds the driver to a model chip of family 6320 for each test. The driver's sleep does nothing,
// and the access log is cleared after the init, so a test finds only the accesses it caused
// itself. Control starts with equal running and applied records, which makes every later edit of
// the running record a difference to apply.
class Switch_Model : public testing::Test {
protected:
	void SetUp() override
	{
		switch_chip_init(Chip.get(), SW_G1_ID_FAMILY_6320);
		Switch_MDIO_Device_Set(Device, "/dev/kelto");
		Switch_Driver_Sleep_Set([](int) {});
		Stdout_Capture_Begin();
		Init_Result = Switch_Driver_Init(false);
		Stdout_Capture_End();
		switch_chip_log_clear(Chip.get());
	}
	// The binding closes its handle through this fixture's device before the device goes.
	void TearDown() override { Switch_MDIO_Device_Set(KELTO_Device_System(), "/dev/kelto"); }

	// Writes in the log, as (device, register) pairs.
	std::vector<std::pair<int, int>> Writes()
	{
		std::vector<std::pair<int, int>> w;
		// The second bound keeps the loop inside the log array should log_count run past its size.
		for (size_t i = 0; i < Chip->log_count && i < SWITCH_CHIP_LOG; i++)
			if (Chip->log[i].kind == SWITCH_CHIP_OP_WRITE)
				w.emplace_back(Chip->log[i].dev, Chip->log[i].reg);
		return w;
	}

	// Applies what differs between the running and the applied record and returns whatever was
	// printed; with print false the capture still runs, so a test can prove silence.
	std::string Apply_Printed(bool print = true)
	{
		Stdout_Capture_Begin();
		Switch_Config_Apply(Control, *Control.Running_Config, *Control.Applied_Config, print, true);
		return Stdout_Capture_End();
	}

	// Has to stand before Device, which keeps a reference to the chip: members are built in this
	// order and destroyed in reverse.
	std::unique_ptr<struct switch_chip> Chip = std::make_unique<struct switch_chip>();
	Model_Device_t Device{*Chip};
	Switch_Control_t Control;
	int32_t Init_Result = -1;
};

TEST_F(Switch_Model, InitWithoutTheDeviceFailsEveryAccess)
{
	// SetUp has already bound a working device, so it is bound again once Missing is set; an Open
	// from here on fails with ENOENT.
	Device.Missing = true;
	Switch_MDIO_Device_Set(Device, "/dev/kelto");
	Stdout_Capture_Begin();
	EXPECT_EQ(Switch_Init(), -1);
	EXPECT_EQ(Stdout_Capture_End(), "Try load marvell switch driver GPIO......load driver failed! Error:1\n");
	// The 7 is a marker: the 0 expected below can only come from the getter writing its result on
	// failure.
	int32_t link = 7;
	EXPECT_NE(SW_Drv_Port_Link_Get(Switch_Drv_Device(), 3, &link), 0);
	EXPECT_EQ(link, 0) << "a failed read shows 0, never stale bytes";
}

// Covers two named families, which also get switch port 6 locked, and a code without a name, whose
// family stays the bare 5 and whose port 6 stays unlocked. The expected id is the code followed by
// a 1, so code 2 prints 0x21.
TEST_F(Switch_Model, InitPerFamily)
{
	struct Case_t {
		int Code;
		uint32_t Family;
		bool Locked;
		const char *Name;
	};
	for (const Case_t c : {Case_t{1, 1024, true, "DEV_88E6320"}, Case_t{2, 2048, true, "DEV_88E6321"},
			       Case_t{5, 5, false, nullptr}}) {
		switch_chip_init(Chip.get(), c.Code);
		Stdout_Capture_Begin();
		EXPECT_EQ(Switch_Init(), 0);
		const std::string printed = Stdout_Capture_End();
		EXPECT_EQ(Switch_Drv_Device().Family, c.Family);
		EXPECT_EQ((Chip->port[6][SW_PORT_CONTROL] & SW_PORT_CONTROL_LOCKED) != 0, c.Locked);
		const std::string head = "Try load marvell switch driver GPIO......done.\nMarvell switch init success!\n"
					 "Device ID     : 0x" +
					 std::to_string(c.Code) + "1\nBase Reg Addr : 0x10\nNo of Ports   : 7\nCPU Port      : 5\n";
		EXPECT_EQ(printed, c.Name ? head + "Device Name   : " + c.Name +
						    "\nEthGen Port   : 6 -> LockedPort = GT_TRUE\n"
					  : head);
	}
}

// Uses values just outside each range, such as VID 0 and 4096, tag 4, port 7 and DSCP 64. VID goes
// back to 10 before the tag is spoiled, so that call can fail for the tag alone.
TEST_F(Switch_Model, DriverOperationsCheckTheirArguments)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	SW_VTU_Entry_t entry;
	Switch_VTU_Entry_Init(entry, 0);
	EXPECT_NE(SW_Drv_VTU_Entry_Load(dev, entry), 0);
	entry.VID = 4096;
	EXPECT_NE(SW_Drv_VTU_Entry_Load(dev, entry), 0);
	entry.VID = 10;
	entry.Member_Tag[3] = 4;
	EXPECT_NE(SW_Drv_VTU_Entry_Load(dev, entry), 0);
	EXPECT_NE(SW_Drv_Port_Default_VID_Set(dev, 7, 5), 0);
	EXPECT_NE(SW_Drv_Port_Default_VID_Set(dev, 3, 4096), 0);
	EXPECT_NE(SW_Drv_Port_Default_Prio_Set(dev, 3, 8), 0);
	EXPECT_NE(SW_Drv_COS_DSCP_Set(dev, 64, 1), 0);
	// The refusals have to come before any chip write, hence no entry and an empty write log.
	EXPECT_EQ(switch_chip_vtu_count(Chip.get()), 0);
	EXPECT_EQ(Writes().size(), 0u);
}

TEST_F(Switch_Model, IdenticalRecordsOrOnlyAListChangeTouchNothing)
{
	EXPECT_EQ(Apply_Printed(), "Switch: [no_changes]\n");
	std::strcpy(Control.Running_Config->VLAN_Port_List[1], "5-9");
	EXPECT_EQ(Apply_Printed(false), "");
	// Checked after both applies, so neither the equal records nor the new list text caused even a
	// read.
	EXPECT_EQ(Chip->accesses, 0u);
	EXPECT_STREQ(Control.Applied_Config->VLAN_Port_List[1], "5-9") << "applied takes the new record";
}

TEST_F(Switch_Model, AnEgressRateChangeWritesThePortButNeverTheRate)
{
	// Logical port 2 is switch port 4, which is why each of the 12 writes must go to the port
	// device base plus 4.
	Control.Running_Config->Port[2].Egress_Rate = 5;
	EXPECT_EQ(Apply_Printed(), "Switch: Apply Changes - Ok\n");
	const auto writes = Writes();
	EXPECT_EQ(writes.size(), 12u);
	for (const auto &[dev, reg] : writes) {
		EXPECT_EQ(dev, SW_REG_PORT_DEV_BASE + 4);
		EXPECT_NE(reg, SW_PORT_EGRESS_RATE);
	}
}

TEST_F(Switch_Model, VtuIsFlushedAndLoadedInVidOrder)
{
	// Deliberately unsorted: the VTU is indexed by VID, so the order of this list is lost and the
	// loads come out ascending.
	const int vids[] = {400, 3, 77, 12, 4095, 9, 1000, 5, 250, 2};
	Switch_VLANs_Set_List(Control, vids, 10, false);
	EXPECT_EQ(Apply_Printed(), "Switch: Apply Changes - Ok\n");
	std::vector<int> ops;
	// Reduces the log to VTU operations, a flush as -1 and a load as its VID. The flush must come
	// first, or it would remove entries just loaded.
	for (size_t i = 0; i < Chip->log_count; i++)
		if (Chip->log[i].kind != SWITCH_CHIP_OP_WRITE)
			ops.push_back(Chip->log[i].kind == SWITCH_CHIP_OP_FLUSH ? -1 : Chip->log[i].value);
	EXPECT_EQ(ops, (std::vector<int>{-1, 2, 3, 5, 9, 12, 77, 250, 400, 1000, 4095}));
	EXPECT_EQ(switch_chip_vtu_count(Chip.get()), 10);
}

TEST_F(Switch_Model, FrameSizeGoesToEveryPortOn6320ElseTheGlobalFlag)
{
	Control.Running_Config->Max_Frame_Size = 0;
	EXPECT_EQ(Apply_Printed(), "Switch: Max Frame Size: 1632->1522\nSwitch: Apply Changes - Ok\n");
	auto writes = Writes();
	ASSERT_EQ(writes.size(), 6u);
	// One write per logical port, in logical order; the value is looked up under the mapped switch
	// port, for instance 5 for port 0.
	for (int p = 0; p < 6; p++) {
		EXPECT_EQ(writes[p].second, SW_PORT_CONTROL1);
		EXPECT_EQ(Chip->port[Switch_Port_Number_Get(p)][SW_PORT_CONTROL1], 0);
	}

	// The driver keeps the family it found at init, so the model's new id takes effect only
	// through Switch_ReInit. The log is cleared afterwards to keep the init's own writes out of
	// the count.
	switch_chip_family_set(Chip.get(), SW_G1_ID_FAMILY_6321);
	Stdout_Capture_Begin();
	Switch_ReInit();
	Stdout_Capture_End();
	switch_chip_log_clear(Chip.get());
	// The first apply left 0 in the applied record, so going back to 1 is a change again, this
	// time a single global write that clears the 1522 flag.
	Control.Running_Config->Max_Frame_Size = 1;
	Apply_Printed(false);
	writes = Writes();
	ASSERT_EQ(writes.size(), 1u);
	EXPECT_EQ(writes[0], std::make_pair(SW_REG_GLOBAL1_DEV, SW_G1_CONTROL));
	EXPECT_EQ(Chip->g1[SW_G1_CONTROL] & SW_G1_CONTROL_MAX_1522, 0);
}

TEST_F(Switch_Model, FailedStepsPrintAndTheRestRuns)
{
	// Fails one register of switch port 3, which is ETH1. The VID, the forced default VID and the
	// port priority all depend on it, so this one condition yields three error lines.
	Device.Fail = [](bool write, int dev, int reg) {
		return write && dev == SW_REG_PORT_DEV_BASE + 3 && reg == SW_PORT_DEFAULT_VID;
	};
	SW_Config_Struct_t &r = *Control.Running_Config;
	r.Port[1].VID = 20;
	r.Port[1].Traff_Class = 4;
	r.COS_User_Prio[0] = 3;
	EXPECT_EQ(Apply_Printed(),
		  "Switch: ...Set Port ETH1 VID! Error:1\n"
		  "Switch: ...Set Port ETH1 Force Default VID! Error:1\n"
		  "Switch: ...Set Port ETH1 QOS Port prio! Error:1\n"
		  "Switch: Apply Changes - Failed\n");
	EXPECT_EQ((Chip->port[3][SW_PORT_CONTROL2] >> SW_PORT_CONTROL2_DOT1Q_SHIFT) & 3, 0);
	// User priority 0 has the lowest two bits of the map, so its new class 3 reads back as 3.
	EXPECT_EQ(Chip->g1[SW_G1_USER_PRIO_MAP] & 3, 3) << "the COS step still ran";
}

// Changes seven fields at once to pin both the wording and the order of the lines: each shows the
// applied value, then the running one.
TEST_F(Switch_Model, ChangeLinesOfAPort)
{
	SW_Config_Port_Struct_t &p = Control.Running_Config->Port[1];
	p.Auto_Mode = SW_Auto_Mode_SPEED_100_DUPLEX_HALF;
	p.VID = 7;
	p.Dot1Q_Mode = SW_Dot1Q_Mode_SECURE;
	p.Discard_Tagged = 1;
	p.Egress_Mode = SW_Egress_Mode_TAGGED_EGRESS;
	p.IP_Prio = 0;
	p.Traff_Class = 6;
	EXPECT_EQ(Apply_Printed(), "Switch: Port 1(ETH1) Auto Mode: Speed Auto Duplex Auto -> Speed 100 Duplex Half\n"
				   "Switch: Port 1 VID: 1 -> 7\n"
				   "Switch: Port 1 VLAN Dot1Q Mode: Disable -> Secure\n"
				   "Switch: Port 1 Discard Tagged: False -> True\n"
				   "Switch: Port 1 Egress Mode: 0(Unmodify egress) -> 2(Tagged egress)\n"
				   "Switch: Port 1 IP prio: True -> False\n"
				   "Switch: Port 1 Port prio: 0 -> 6\n"
				   "Switch: Apply Changes - Ok\n");
	// The port priority 6 shares the register with the VID, so a plain 7 shows that the getter
	// masks it off.
	uint16_t vid = 0;
	EXPECT_EQ(SW_Drv_Port_Default_VID_Get(Switch_Drv_Device(), 3, &vid), 0);
	EXPECT_EQ(vid, 7);
}

// Fills the VTU first, then sets the port roles, and lets one update derive modes and tags.
// Member_Tag is indexed by switch port: 3 is ETH1, 4 is ETH2 and 0 is ETH3.
TEST_F(Switch_Model, VlanRolesDeriveTheMemberships)
{
	SW_Config_Struct_t &r = *Control.Running_Config;
	ASSERT_TRUE(Switch_VLANs_Set(Control, "100,200-202", false));
	// ETH1 access on 100.
	r.VLAN_Port_Type[1] = SW_VLAN_Port_Type_ACCESS;
	r.Port[1].VID = 100;
	// ETH2 trunk on 200-202 with its own VID 201, egress unmodified: becomes untagged egress.
	r.VLAN_Port_Type[2] = SW_VLAN_Port_Type_TRUNK;
	std::strcpy(r.VLAN_Port_List[2], "200-202");
	r.Port[2].VID = 201;
	// ETH3 trunk on every VID: fallback.
	r.VLAN_Port_Type[3] = SW_VLAN_Port_Type_TRUNK;
	std::strcpy(r.VLAN_Port_List[3], "1-4095");
	r.Port[3].VID = 200;
	EXPECT_TRUE(Switch_VLAN_Ports_Update(Control));
	EXPECT_STREQ(r.VLAN_Port_List[1], "100");
	EXPECT_EQ(r.VTU[100].Member_Tag[3], SW_Member_Tag_UNTAGGED);
	EXPECT_EQ(r.Port[1].Dot1Q_Mode, SW_Dot1Q_Mode_SECURE);
	EXPECT_EQ(r.Port[2].Dot1Q_Mode, SW_Dot1Q_Mode_CHECK);
	EXPECT_EQ(r.Port[2].Egress_Mode, SW_Egress_Mode_UNTAGGED_EGRESS);
	// On ETH2's trunk the VIDs 200 and 202 are tagged, while its own VID 201 leaves untagged; 100
	// is not in its list, so it is no member there.
	EXPECT_EQ(r.VTU[200].Member_Tag[4], SW_Member_Tag_TAGGED);
	EXPECT_EQ(r.VTU[201].Member_Tag[4], SW_Member_Tag_UNTAGGED);
	EXPECT_EQ(r.VTU[100].Member_Tag[4], SW_Member_Tag_NONE);
	EXPECT_EQ(r.Port[3].Dot1Q_Mode, SW_Dot1Q_Mode_FALLBACK);
	EXPECT_EQ(r.Port[3].Egress_Mode, SW_Egress_Mode_UNMODIFY_EGRESS);
	EXPECT_EQ(r.VTU[200].Member_Tag[0], SW_Member_Tag_UNMODIFIED);
	// VID 5 has no entry of its own, yet it is tagged: a list of every VID reaches unused entries
	// too, unlike a partial list.
	EXPECT_EQ(r.VTU[5].Member_Tag[0], SW_Member_Tag_TAGGED);
	EXPECT_EQ(r.Port[0].VID, 1) << "CPU stays default";
	EXPECT_STREQ(r.VLAN_Port_List[0], "");
}

TEST_F(Switch_Model, StartLoadAppliesEverythingAndFallsBackToDefaults)
{
	Temp_Dir_t dir;
	Switch_VLANs_Set(Control, "10,20", false);
	Control.Running_Config->VLAN_Port_Type[1] = SW_VLAN_Port_Type_TRUNK;
	std::strcpy(Control.Running_Config->VLAN_Port_List[1], "10,20");
	const std::string path = dir.Path("sw.cfg");
	ASSERT_EQ(Switch_Config_Text_Save(*Control.Running_Config, path.c_str()), 1);
	// Wipes the running record so that the two VLANs and the trunk role expected below can only
	// come from the file.
	Switch_Config_Defaults_Set(*Control.Running_Config);
	Control.Print_Output = 0;
	Stdout_Capture_Begin();
	EXPECT_TRUE(Switch_Config_Load_And_Configure(Control, path.c_str()));
	EXPECT_EQ(Stdout_Capture_End(), "Switch: Load SW Config from \"" + path + "\" - Ok\nSwitch: Configure: Ok\n");
	EXPECT_EQ(switch_chip_vtu_count(Chip.get()), 2);
	EXPECT_EQ((Chip->port[3][SW_PORT_CONTROL2] >> SW_PORT_CONTROL2_DOT1Q_SHIFT) & 3, SW_Dot1Q_Mode_CHECK);

	Stdout_Capture_Begin();
	// The missing file must not leave the earlier setup active: the defaults are applied in full,
	// which empties the chip's VTU of its two entries.
	EXPECT_FALSE(Switch_Config_Load_And_Configure(Control, dir.Path("none.cfg").c_str()));
	EXPECT_EQ(Stdout_Capture_End(), "Switch: Load SW Config from \"" + dir.Path("none.cfg") +
						"\" - Failed\nSwitch: Default settings used\nSwitch: Configure: Ok\n");
	EXPECT_EQ(switch_chip_vtu_count(Chip.get()), 0);
}

// The mask is by logical port, not switch port: switch port 3 is ETH1, bit 1, and switch port 0 is
// ETH3, bit 3, so 0x02 and 0x08 give 0x0A. A port whose link is down adds nothing.
TEST_F(Switch_Model, LinkMask)
{
	switch_chip_link_set(Chip.get(), 3, 0, 1, 2, 1);
	EXPECT_EQ(Switch_Link_Mask_Get(Control), 0x00);
	switch_chip_link_set(Chip.get(), 3, 1, 1, 2, 1); // ETH1
	switch_chip_link_set(Chip.get(), 0, 1, 1, 1, 1); // ETH3
	EXPECT_EQ(Switch_Link_Mask_Get(Control), 0x0A);
}

TEST_F(Switch_Model, StateReadOfThreeHundredEntriesStores256)
{
	const uint16_t data[3] = {0x1111, 0x1111, 0x1111};
	for (int v = 1; v <= 300; v++)
		switch_chip_vtu_put(Chip.get(), v, 0, data, 0);
	Stdout_Capture_Begin();
	Switch_State_Read(Control);
	EXPECT_EQ(Stdout_Capture_End(), "");
	const SW_State_Struct_t &s = *Control.State;
	// The count tells how many entries the chip holds, beyond the 256 stored. Storage is packed
	// from index 0, so VID 256 sits at 255, unlike the configuration's VTU, which is indexed by
	// VID.
	EXPECT_EQ(s.VTU_Count, 300);
	EXPECT_EQ(s.VTU[255].VID, 256);
	EXPECT_TRUE(s.VTU[255].Valid);
	EXPECT_STREQ(s.Port_Text[5], "n/a");
	EXPECT_EQ(Control.Read_From_Switch, 0);
	EXPECT_EQ(Control.Print_Output, 1);
}

TEST_F(Switch_Model, StatusAndConfigurationPrints)
{
	Control.Running_Config->Max_Frame_Size = 0;
	ASSERT_TRUE(Switch_VLANs_Set(Control, "1-3,5", false));
	SW_Config_Struct_t &r = *Control.Running_Config;
	r.VLAN_Port_Type[1] = SW_VLAN_Port_Type_ACCESS;
	r.Port[1].VID = 100; // no entry 100
	r.VLAN_Port_Type[2] = SW_VLAN_Port_Type_TRUNK;
	std::strcpy(r.VLAN_Port_List[2], "2-3,5");
	r.Port[2].VID = 2;
	r.Port[4].Traff_Class = 3;
	r.VLAN_Port_Type[5] = SW_VLAN_Port_Type_CUSTOM;
	// Runs after all roles, lists and VIDs are set, because the memberships are derived from them;
	// the apply then brings the chip in line before its state is read and printed.
	Switch_VLAN_Ports_Update(Control);
	Apply_Printed(false);
	switch_chip_link_set(Chip.get(), 3, 1, 1, 1, 0);

	Stdout_Capture_Begin();
	Switch_State_Read(Control);
	Switch_Status_Print(Control);
	Switch_Config_Print(Control);
	const std::string printed = Stdout_Capture_End();
	// Compares the complete output with a stored text; the two searches below also pin the
	// rejoined range and the missing VLAN warning on their own.
	EXPECT_EQ(printed, Temp_Dir_t::Read(ZEM_TEST_DATA "/switch_prints.txt"));
	EXPECT_NE(printed.find("Existing VLANs:1-3,5\n"), std::string::npos);
	EXPECT_NE(printed.find("ETH1: Access  (VID:100(Warning: not exists))"), std::string::npos);
}

// The VTU holds only entry 10 while ETH2 keeps its default VID 1. The summary shows 1 with its
// member code and no warning, whereas an absent VID such as 100 is reported as not existing.
TEST_F(Switch_Model, Vlan1AlwaysExistsAndShowsItsMemberCode)
{
	SW_Config_Struct_t &r = *Control.Running_Config;
	ASSERT_TRUE(Switch_VLANs_Set(Control, "10", false));
	r.VLAN_Port_Type[2] = SW_VLAN_Port_Type_TRUNK;
	std::strcpy(r.VLAN_Port_List[2], "10");
	r.Port[2].Egress_Mode = SW_Egress_Mode_TAGGED_EGRESS;
	Switch_VLAN_Port_Update(Control, 2);
	Stdout_Capture_Begin();
	Switch_VLAN_Config_Summary_Print(Control);
	const std::string printed = Stdout_Capture_End();
	EXPECT_NE(printed.find("ETH2: Trunk   (VID:1(untagged)/(tagged), Allowed:10 real:10)\n"), std::string::npos)
		<< printed;
}

TEST_F(Switch_Model, MirroringSetPrintAndDisable)
{
	const uint16_t own_bits = Chip->port[3][SW_PORT_CONTROL2];
	Stdout_Capture_Begin();
	// The destination comes first, then the source: port 1 is copied to port 4. Logical port 4 is
	// switch port 1, which gives the two leading 1 digits of 0x11FF.
	Switch_Mirroring_Set(Control, 4, 1);
	Switch_Mirroring_Print(Control);
	EXPECT_EQ(Stdout_Capture_End(), "\n\nMirroring: port 1(ETH1) -> port 4(ETH4)\n"
					"\n\nMirroring: port 1(ETH1) -> port 4(ETH4)\n");
	EXPECT_EQ(Chip->g1[SW_G1_MONITOR], 0x11FF);
	EXPECT_EQ(Chip->port[3][SW_PORT_CONTROL2], own_bits | 0x30) << "other bits kept";

	Stdout_Capture_Begin();
	Switch_Mirroring_Disable(Control);
	Switch_Mirroring_Print(Control);
	EXPECT_EQ(Stdout_Capture_End(), "\n\nMirroring: Disabled\n\n\nMirroring: Disabled\n");
	EXPECT_EQ(Chip->g1[SW_G1_MONITOR], 0xFFFF);
	EXPECT_EQ(Chip->port[3][SW_PORT_CONTROL2], own_bits);

	// A destination on switch port 2, which no logical port has.
	switch_chip_write(Chip.get(), SW_REG_GLOBAL1_DEV, SW_G1_MONITOR, 0x22FF);
	// Only 0x10 of the two 0x30 bits is set, which prints as Ingress alone; switch port 4 is ETH2.
	switch_chip_write(Chip.get(), SW_REG_PORT_DEV_BASE + 4, SW_PORT_CONTROL2, own_bits | 0x10);
	Stdout_Capture_Begin();
	Switch_Mirroring_Print(Control);
	EXPECT_EQ(Stdout_Capture_End(), "\n\nMirroring: port 2(ETH2) Ingress -> off\n");
}

TEST_F(Switch_Model, MirroringNeverWritesBackAFailedRead)
{
	// Lets only the read of ETH1's control register fail while writes still work, so a value built
	// on the failed read would really reach the chip.
	Device.Fail = [](bool write, int dev, int reg) {
		return !write && dev == SW_REG_PORT_DEV_BASE + 3 && reg == SW_PORT_CONTROL2;
	};
	// Holds both mirror bits, 0x30, and a foreign bit, 0x100. Set could lose the foreign bit and
	// Disable the mirror bits, so an unchanged value covers both calls.
	Chip->port[3][SW_PORT_CONTROL2] = 0x0130;
	Stdout_Capture_Begin();
	Switch_Mirroring_Set(Control, 4, 1);
	Switch_Mirroring_Disable(Control);
	Stdout_Capture_End();
	EXPECT_EQ(Chip->port[3][SW_PORT_CONTROL2], 0x0130);
}

TEST_F(Switch_Model, LinkReadsNeverBreakAnApplySequence)
{
	std::atomic<bool> stop{false};
	// Reads link state without pause while the main thread loads VTU entries, which takes several
	// register accesses per operation. Until the join below nothing may return early, as an ASSERT
	// would: destroying a joinable thread ends the program.
	std::thread reader([&] {
		while (!stop)
			Switch_Link_Mask_Get(Control);
	});
	std::vector<int> vids;
	for (int v = 1; v <= 40; v++)
		vids.push_back(v * 3);
	for (int round = 0; round < 20; round++) {
		// Each round drops one more VID, from 40 entries down to 21, so the record differs from
		// the applied one every time and no round is skipped as unchanged.
		Switch_VLANs_Set_List(Control, vids.data(), static_cast<int>(vids.size()) - round, false);
		Apply_Printed(false);
	}
	// Must precede the join, since the reader loops until it sees the flag.
	stop = true;
	reader.join();
	EXPECT_EQ(Chip->broken, 0);
	// Guards against an empty pass: without real traffic, zero broken sequences would prove
	// nothing.
	EXPECT_GT(Chip->accesses, 1000u);
}

} // namespace
