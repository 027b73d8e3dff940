/* SPDX-License-Identifier: GPL-2.0 */
/* Regulator state of one channel (plain ints, so tests can look at it). */
#ifndef KELTO_REGULATOR_H
#define KELTO_REGULATOR_H

#define E1_REG_WINDOW		60

struct E1_Regulator_t {
	int No_Change_Count;	/* dwell counter of the state */
	int Log_Count;		/* measuring-period counter */
	int Staff_Count_Max, Staff_Count_Max_Prev;
	int Init_Prev, Init_Prev_Count;
	int Staff_Diff_Saved;
	int P, P_Prev;		/* counted periods and the snapshot */
	int Over_Count, Under_Count, Over_Count_Snap, Under_Count_Snap;
	int Playing;		/* the ring played at the last pass */
	int Dry;		/* passes of this period the playing line was dry */
	/* payload type 41: window of fill samples */
	int Average_Buf[E1_REG_WINDOW];
	int Average_Len, Average_Beg, Average_End, Average_Sum;
	int Average_Max, Average_Min, Average_Last_Max, Average_Last_Min;
};

#endif /* KELTO_REGULATOR_H */
