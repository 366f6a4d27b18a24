// Clocks through a buffer, an inverter and a clock gate, a falling-edge
// register and an asynchronous reset, on sky130_fd_sc_hd cells.
module clktop (clk, rst, en, a, b, y, z);
  input clk, rst, en, a, b;
  output y, z;
  wire cb, ci, gclk, q1, q2, q3, q4, n1, n2;
  sky130_fd_sc_hd__clkbuf_1 cbuf (.A(clk), .X(cb));
  sky130_fd_sc_hd__clkinv_1 cinv (.A(cb), .Y(ci));
  sky130_fd_sc_hd__dlclkp_1 icg (.CLK(cb), .GATE(en), .GCLK(gclk));
  sky130_fd_sc_hd__dfxtp_1 r1 (.CLK(cb), .D(a), .Q(q1));
  sky130_fd_sc_hd__dfxtp_1 r2 (.CLK(ci), .D(n1), .Q(q2));
  sky130_fd_sc_hd__dfrtp_1 r3 (.CLK(gclk), .D(n2), .RESET_B(rst), .Q(q3));
  sky130_fd_sc_hd__dfrtn_1 r4 (.CLK_N(clk), .RESET_B(rst), .D(q3), .Q(q4));
  sky130_fd_sc_hd__nand2_1 g1 (.A(q1), .B(b), .Y(n1));
  sky130_fd_sc_hd__xor2_1 g2 (.A(q2), .B(q1), .X(n2));
  sky130_fd_sc_hd__buf_1 g3 (.A(q4), .X(y));
  sky130_fd_sc_hd__inv_1 g4 (.A(q2), .Y(z));
endmodule
