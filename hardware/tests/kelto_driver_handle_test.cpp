// The driver handle and the guarded request wrapper against the scripted fake device.

#include <thread>
#include <unistd.h>

#include "hardware/tests/driver_test_support.h"

namespace {

struct Name_Case {
	int Code;
	const char *Name;
};

class Request_Name_Test : public ::testing::TestWithParam<Name_Case> {};

// Compares the text and not the pointer, as EXPECT_STREQ does. The cases sit on the edges of the
// named ranges, such as 154 and 157 around the unnamed 155 and 156.
TEST_P(Request_Name_Test, NamesTheCodeAsTheLogsDo)
{
	EXPECT_STREQ(KELTO_IOCTL_Name(GetParam().Code), GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(
	Codes, Request_Name_Test,
	::testing::Values(Name_Case{101, "KELTO_IOCTL_RD_COUNT"}, Name_Case{112, "KELTO_IOCTL_SET_PID"},
			  Name_Case{154, "KELTO_IOCTL_TIMER_DATA_GET"}, Name_Case{155, "<<undefined code>>"},
			  Name_Case{156, "<<undefined code>>"}, Name_Case{157, "KELTO_IOCTL_E1_MASTER_GET"},
			  Name_Case{183, "KELTO_IOCTL_ZEM_STATE_GET"}, Name_Case{201, "KELTO_IOCTL_PACKET_SHORT_SET"},
			  Name_Case{30001, "KELTO_IOCTL_E1_TX_RAW_BUF_READ"},
			  Name_Case{30007, "KELTO_IOCTL_LOS_AIS_SET"},
			  Name_Case{400001, "SFP_ZEM_IOCTL_NETPOLL_SOCKETS_CLOSE_ALL"},
			  Name_Case{400005, "SFP_ZEM_IOCTL_NETPOLL_SOCKETS_VLAN_SET"},
			  // Issued in normal operation, yet unnamed on the user side.
			  Name_Case{100002, "<<undefined code>>"}, Name_Case{100003, "<<undefined code>>"},
			  Name_Case{200010, "<<undefined code>>"}, Name_Case{200013, "<<undefined code>>"},
			  Name_Case{500001, "<<undefined code>>"}, Name_Case{500002, "<<undefined code>>"},
			  Name_Case{0, "<<undefined code>>"}, Name_Case{-1, "<<undefined code>>"}));

// Walks the codes from 0 to 599999 and counts the named ones, so a name that drops out of a range,
// or one added elsewhere, changes the total of 111.
TEST(Request_Names, EveryNamedRangeIsComplete)
{
	int named = 0;
	for (int code = 0; code < 600000; code++) {
		const std::string name = KELTO_IOCTL_Name(code);
		if (name == "<<undefined code>>")
			continue;
		named++;
		// rfind with position 0 can match only at the start, which makes it a prefix test.
		EXPECT_TRUE(name.rfind("KELTO_IOCTL_", 0) == 0 || name.rfind("SFP_ZEM_IOCTL_", 0) == 0) << code;
	}
	// 101-154, 157-201, 30001-30007, 400001-400005.
	EXPECT_EQ(named, 54 + 45 + 7 + 5);
}

using Wrapper_Test = Driver_Test;

// A request that works at the first attempt prints nothing. The fake numbers its descriptors from
// 100 upwards, so 100 is the first open.
TEST_F(Wrapper_Test, SucceedsQuietlyOnTheOpenDescriptor)
{
	ASSERT_TRUE(Driver.KELTO_Handle_Open());
	int32_t value = 5;
	EXPECT_EQ(Driver.Internal_ioctl(KELTO_IOCTL_DSCP_SET, &value, 4), 0);
	EXPECT_EQ(Printed(), "");
	ASSERT_EQ(Fake.Requests.size(), 1u);
	EXPECT_EQ(Fake.Requests[0].Fd, 100);
}

TEST_F(Wrapper_Test, FailOnceReopensAndRetrySucceeds)
{
	ASSERT_TRUE(Driver.KELTO_Handle_Open());
	// Results holds scripted answers for one code, used up one per request; after this single -1
	// the retry gets 0.
	Fake.Results[KELTO_IOCTL_ZEM_STATE_GET] = {-1};
	ZEM_State_Record_t state{};
	EXPECT_EQ(Driver.Internal_ioctl(KELTO_IOCTL_ZEM_STATE_GET, &state, sizeof(state)), 0);
	// The order of the lines is the order of the steps: failed request, close of the old
	// descriptor, retry on the new one. The retry is logged as Info whatever its result.
	EXPECT_EQ(Printed(), "ERROR: ioctl(fd=100,req=183(KELTO_IOCTL_ZEM_STATE_GET),buflen=2916)=-1\r\n"
			     "Warning: close(fd=100)=0\r\n"
			     "Info: ioctl(fd=101,req=183(KELTO_IOCTL_ZEM_STATE_GET),buflen=2916)=0\r\n");
	EXPECT_EQ(Driver.Driver_Handle, 101);
	EXPECT_EQ(Fake.Closed, std::vector<int>{100});
	// The same buffer went out twice, on the old and on the new descriptor.
	ASSERT_EQ(Fake.Requests.size(), 2u);
	EXPECT_EQ(Fake.Requests[1].Fd, 101);
}

// When both attempts fail the caller gets the retry's result. A code without a name is still
// recognisable in the log by its number.
TEST_F(Wrapper_Test, FailTwiceReturnsTheRetryResultLoggedByName)
{
	ASSERT_TRUE(Driver.KELTO_Handle_Open());
	Fake.Results[KELTO_IOCTL_CHANNEL_LOCAL_MAC_SET] = {-1, -1};
	uint8_t argument[10] = {};
	EXPECT_EQ(Driver.Internal_ioctl(KELTO_IOCTL_CHANNEL_LOCAL_MAC_SET, argument, 10), -1);
	EXPECT_EQ(Printed(), "ERROR: ioctl(fd=100,req=100002(<<undefined code>>),buflen=10)=-1\r\n"
			     "Warning: close(fd=100)=0\r\n"
			     "Info: ioctl(fd=101,req=100002(<<undefined code>>),buflen=10)=-1\r\n");
	// Exactly one retry.
	EXPECT_EQ(Fake.Requests.size(), 2u);
}

TEST_F(Wrapper_Test, ReopenFailingReturnsTheFirstResultAndLeavesTheHandleClosed)
{
	ASSERT_TRUE(Driver.KELTO_Handle_Open());
	Fake.Results[KELTO_IOCTL_DF_SET] = {-1};
	// Lets exactly one open fail, which is the reopen inside the wrapper since the handle is
	// already open. With no descriptor to retry on there is no Info line, and the first result is
	// returned.
	Fake.Open_Failures = 1;
	int32_t value = 0;
	EXPECT_EQ(Driver.Internal_ioctl(KELTO_IOCTL_DF_SET, &value, 4), -1);
	EXPECT_EQ(Printed(), "ERROR: ioctl(fd=100,req=177(KELTO_IOCTL_DF_SET),buflen=4)=-1\r\n"
			     "Warning: close(fd=100)=0\r\n");
	EXPECT_EQ(Driver.Driver_Handle, -1);
	// The next request opens the device again.
	EXPECT_TRUE(Driver.DSCP_Set(1));
	EXPECT_EQ(Driver.Driver_Handle, 101);
}

// The variant without argument differs in its log: lines end in a bare newline, no buflen is
// shown, and the second attempt is printed as ERROR even when its result is 0.
TEST_F(Wrapper_Test, NoArgumentTwinLogsTheErrorLineForBothAttempts)
{
	ASSERT_TRUE(Driver.KELTO_Handle_Open());
	Fake.Results[SFP_ZEM_IOCTL_NETPOLL_SOCKETS_BLOCK] = {-1, 0};
	EXPECT_EQ(Driver.Internal_ioctl_No_Arg(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_BLOCK), 0);
	EXPECT_EQ(Printed(), "ERROR: ioctl(fd=100,req=400003(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_BLOCK))=-1\n"
			     "Warning: close(fd=100)=0\n"
			     "ERROR: ioctl(fd=101,req=400003(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_BLOCK))=0\n");
	EXPECT_TRUE(Fake.Requests[0].Null_Argument);
	EXPECT_TRUE(Fake.Requests[1].Null_Argument);
}

// Eight threads make 2400 calls on one driver while every seventh scripted answer is a failure, so
// descriptors are replaced while other threads are sending. A request that used a handle read
// before a replacement would reach a closed descriptor and be counted in Dead_Requests.
TEST_F(Wrapper_Test, ConcurrentFailuresNeverSendARequestToAClosedDescriptor)
{
	ASSERT_TRUE(Driver.KELTO_Handle_Open());
	std::deque<int> script;
	// 4000 answers are enough: 2400 calls with one retry per failure need about 2800 at most.
	for (int i = 0; i < 4000; i++)
		script.push_back(i % 7 == 0 ? -1 : 0);
	Fake.Results[KELTO_IOCTL_DSCP_SET] = script;
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++)
		threads.emplace_back([&] {
			for (int i = 0; i < 300; i++)
				Driver.DSCP_Set(i);
		});
	for (std::thread &t : threads)
		t.join();
	EXPECT_GT(Fake.Closed.size(), 100u); // the descriptor was replaced many times
	EXPECT_EQ(Fake.Dead_Requests, 0);
	EXPECT_TRUE(Fake.Is_Open(Driver.Driver_Handle));
}

using Handle_Test = Driver_Test;

// KELTO_Open does more than open: it sends the process id and the signal number to the driver in a
// kelto_data_t whose counter is zero.
TEST_F(Handle_Test, OpenRegistersTheProcessWithItsPidAndSIGUSR1)
{
	EXPECT_TRUE(Driver.KELTO_Open());
	ASSERT_EQ(Fake.Codes(), std::vector<unsigned>{KELTO_IOCTL_SET_PID});
	kelto_data_t sent;
	// The size has to match before the copy, otherwise memcpy would read past the recorded
	// argument.
	ASSERT_EQ(Fake.Requests[0].Argument.size(), sizeof(sent));
	std::memcpy(&sent, Fake.Requests[0].Argument.data(), sizeof(sent));
	EXPECT_EQ(sent.pid, getpid());
	EXPECT_EQ(sent.signal, 10);
	EXPECT_EQ(sent.irq_count, 0);
}

// A second open does not leak the first descriptor. The hook is removed through 100 while that is
// still open, then 100 is closed and the process registers again on 101.
TEST_F(Handle_Test, OpenTwiceRemovesTheHookAndClosesOnceThenRegistersAgain)
{
	EXPECT_TRUE(Driver.KELTO_Open());
	EXPECT_TRUE(Driver.KELTO_Open());
	EXPECT_EQ(Fake.Codes(), (std::vector<unsigned>{KELTO_IOCTL_SET_PID, KELTO_IOCTL_ISR_UNSET, KELTO_IOCTL_SET_PID}));
	EXPECT_EQ(Fake.Closed, std::vector<int>{100});
	EXPECT_EQ(Driver.Driver_Handle, 101);
}

TEST_F(Handle_Test, OpenOfAMissingDeviceSendsNothing)
{
	// With -1 the fake refuses each open in these tests, where a positive number refuses only that
	// many.
	Fake.Open_Failures = -1;
	EXPECT_FALSE(Driver.KELTO_Open());
	EXPECT_TRUE(Fake.Requests.empty());
	EXPECT_EQ(Driver.Driver_Handle, -1);
}

// Removing the hook needs an open device, so closing a closed handle first opens it, sends the
// request and then closes. The return value is 1 for success.
TEST_F(Handle_Test, CloseOfAClosedHandleOpensRemovesTheHookAndCloses)
{
	EXPECT_EQ(Driver.KELTO_Close(), 1);
	EXPECT_EQ(Fake.Codes(), std::vector<unsigned>{KELTO_IOCTL_ISR_UNSET});
	EXPECT_EQ(Fake.Closed, std::vector<int>{100});
	EXPECT_EQ(Driver.Driver_Handle, -1);
	EXPECT_EQ(Printed(), "Test_KELTO: cmd=103 kelto_data: PC=0x00000000 0:0 1:0 IRQ: 0 0 res=0 id=0 pid=0 signal=0\r\n"
			     "Test_KELTO_ISR_Unset: - Ok\r\n"
			     "KELTO_Close: close(...) - Ok\r\n");
}

// A failed open is not remembered: four methods make four attempts, so the driver recovers by
// itself once the device appears.
TEST_F(Handle_Test, WithTheDeviceMissingMethodsFailAndEachTriesTheOpenAgain)
{
	Fake.Open_Failures = -1;
	int value = 0;
	EXPECT_FALSE(Driver.DSCP_Set(3));
	EXPECT_FALSE(Driver.DSCP_Get(value));
	EXPECT_FALSE(Driver.E1_Channel_Max_Set(8, true));
	EXPECT_EQ(Driver.Altera_Version_Get(), -1);
	EXPECT_EQ(Fake.Open_Attempts, 4);
	EXPECT_TRUE(Fake.Requests.empty());
	EXPECT_EQ(Driver.Driver_Handle, -1);
	// The state read alone counts a missing device as success and leaves the buffer.
	ZEM_State_Record_t state;
	// The pattern shows whether the buffer was written. It was not, although the call returned
	// true, so a true result here does not prove that the state is fresh.
	std::memset(&state, 0x5A, sizeof(state));
	EXPECT_TRUE(Driver.ZEM_State_Get(state));
	EXPECT_EQ(reinterpret_cast<uint8_t *>(&state)[0], 0x5A);
}

// The first two messages name the handle value, the third names the device path. They appear
// although the first two calls pass false.
TEST_F(Handle_Test, PrintingMethodsSayWhenTheDeviceIsMissing)
{
	Fake.Open_Failures = -1;
	EXPECT_FALSE(Driver.E1_E1_Loopback_Set(0, false));
	EXPECT_FALSE(Driver.Test_KELTO_ISR_Set_IRQ1(false));
	EXPECT_FALSE(Driver.Unix_Socket_Client_Staffing_Value_Set(1, 2));
	EXPECT_EQ(Printed(), "E1_E1_Loopback_Set: - Failed (KELTO_Handle=-1)\n"
			     "Test_KELTO_ISR_Set_IRQ1: - Failed (KELTO_Handle=-1)\n"
			     "Unix_Socket_Client_Staffing_Value_Set: ERROR: open(/dev/kelto,...) - Failed\n");
}

TEST_F(Handle_Test, InterruptStartPrintsTheCountersTheDriverReturned)
{
	// Serve runs for each request and may write into the argument. The printed 7 and 104 were set
	// here, so the line must be built after the request has returned.
	Fake.Serve = [](unsigned code, void *argument, size_t) {
		if (code == KELTO_IOCTL_ISR_SET_IRQ1) {
			kelto_data_t *d = static_cast<kelto_data_t *>(argument);
			d->irq_set_res = 0;
			d->irq_id = 104;
			d->irq_count = 7;
		}
	};
	EXPECT_TRUE(Driver.Test_KELTO_ISR_Set_IRQ1(true));
	EXPECT_EQ(Printed(), "Test_KELTO: cmd=109 kelto_data: PC=0x00000000 0:0 1:0 IRQ: 7 0 res=0 id=104 pid=0 "
			     "signal=0\r\nTest_KELTO_ISR_Set_IRQ1: - Ok\n");
}

} // namespace
