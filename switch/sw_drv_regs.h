/* Register map of the switch chip as this system's own switch driver layer programs it, shared
 * with the switch-chip model of the board stand-ins. Only two places are fixed by the chip:
 * the monitor control register (device 27, register 26) and the mirroring bits 4 and 5 of
 * register 8 of the port devices; the rest is this layer's own choice. Plain C: the model is C.
 * Every register is 16 bits wide. */
#ifndef SW_DRV_REGS_H
#define SW_DRV_REGS_H

#define SW_REG_PORT_DEV_BASE	0x10	/* device 16 + switch port p, p = 0 to 6 */
#define SW_REG_PORT_DEVS	7
#define SW_REG_GLOBAL1_DEV	0x1B	/* device 27 */

/* Port devices. */
#define SW_PORT_STATUS		0x00	/* read only */
#define  SW_PORT_STATUS_PHY		(1u << 12)
#define  SW_PORT_STATUS_LINK		(1u << 11)
#define  SW_PORT_STATUS_FULL		(1u << 10)
#define  SW_PORT_STATUS_SPEED_SHIFT	8	/* 2 bits: 0 10, 1 100, 2 1000 Mbit/s */
#define SW_PORT_PHY_CONTROL	0x01
#define  SW_PORT_PHY_AUTO_MASK		0x000Fu	/* SW_Auto_Mode */
#define SW_PORT_CONTROL		0x04
#define  SW_PORT_CONTROL_DISCARD_TAGGED	(1u << 8)
#define  SW_PORT_CONTROL_DISCARD_UNTAGGED (1u << 9)
#define  SW_PORT_CONTROL_EGRESS_SHIFT	12	/* 2 bits: SW_Egress_Mode */
#define  SW_PORT_CONTROL_LOCKED		(1u << 14)
#define SW_PORT_CONTROL1	0x05
#define  SW_PORT_CONTROL1_JUMBO_MASK	0x0003u	/* 0 1522, 1 2048, 2 10240 bytes */
#define SW_PORT_DEFAULT_VID	0x07
#define  SW_PORT_DEFAULT_VID_MASK	0x0FFFu
#define  SW_PORT_DEFAULT_VID_FORCE	(1u << 12)
#define  SW_PORT_DEFAULT_PRIO_SHIFT	13	/* 3 bits */
#define SW_PORT_CONTROL2	0x08
#define  SW_PORT_CONTROL2_VTU_PRI_MASK	0x0003u	/* VTU priority override mode */
#define  SW_PORT_CONTROL2_CORE_TAG	(1u << 3)
#define  SW_PORT_CONTROL2_MIRROR_IN	(1u << 4)	/* fixed by the chip */
#define  SW_PORT_CONTROL2_MIRROR_OUT	(1u << 5)	/* fixed by the chip */
#define  SW_PORT_CONTROL2_IP_PRIO	(1u << 6)
#define  SW_PORT_CONTROL2_USER_PRIO	(1u << 7)
#define  SW_PORT_CONTROL2_PRIO_MAP_RULE	(1u << 8)
#define  SW_PORT_CONTROL2_DOT1Q_SHIFT	10	/* 2 bits: SW_Dot1Q_Mode */
#define SW_PORT_EGRESS_RATE	0x09
#define  SW_PORT_EGRESS_RATE_MASK	0x000Fu	/* SW_Rate */
#define  SW_PORT_EGRESS_LIMIT_MGMT	(1u << 4)
#define  SW_PORT_EGRESS_COUNT_IFG	(1u << 5)
#define  SW_PORT_EGRESS_COUNT_PRE	(1u << 6)
#define SW_PORT_PRI_RATE	0x0A
#define  SW_PORT_PRI0_RATE_MASK		0x000Fu	/* SW_Rate */
#define  SW_PORT_PRI1_RATE		(1u << 4)
#define  SW_PORT_PRI2_RATE		(1u << 5)
#define  SW_PORT_PRI3_RATE		(1u << 6)

/* Global device. */
#define SW_G1_ID		0x03	/* family code << 4 | revision */
#define  SW_G1_ID_FAMILY_6320		0x1	/* family 1024 */
#define  SW_G1_ID_FAMILY_6321		0x2	/* family 2048 */
#define SW_G1_CONTROL		0x04
#define  SW_G1_CONTROL_MAX_1522		(1u << 10)
#define  SW_G1_CONTROL_READY		(1u << 15)	/* set by sysConfig */
#define SW_G1_VTU_OP		0x05	/* writing starts the operation */
#define  SW_G1_VTU_OP_FLUSH		0x1
#define  SW_G1_VTU_OP_LOAD		0x3
#define  SW_G1_VTU_OP_GET_NEXT		0x4
#define  SW_G1_VTU_OP_COUNT		0x6
#define SW_G1_VTU_VID		0x06
#define  SW_G1_VTU_VID_MASK		0x0FFFu
#define  SW_G1_VTU_VID_VALID		(1u << 12)
#define SW_G1_VTU_DATA0		0x07	/* 4 bits per switch port: member code | state << 2 */
#define SW_G1_VTU_DATA1		0x08
#define SW_G1_VTU_DATA2		0x09
#define SW_G1_VTU_DBNUM		0x0A
#define SW_G1_VTU_FLAGS		0x0B
#define  SW_G1_VTU_FLAGS_SID_MASK	0x00FFu
#define  SW_G1_VTU_FLAGS_PRIO_SHIFT	8	/* 3 bits */
#define  SW_G1_VTU_FLAGS_PRI_OVERRIDE	(1u << 11)
#define  SW_G1_VTU_FLAGS_POLICY		(1u << 12)
#define SW_G1_VTU_COUNT		0x0C	/* result of SW_G1_VTU_OP_COUNT */
#define SW_G1_DSCP_MAP		0x10	/* 0x10 to 0x17: 8 DSCP values per register, 2 bits each */
#define SW_G1_USER_PRIO_MAP	0x18	/* 8 user priorities, 2 bits each */
#define SW_G1_MONITOR		0x1A	/* fixed by the chip */
#define  SW_G1_MONITOR_OFF		0xFFFFu

#endif
