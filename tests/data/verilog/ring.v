// Flip-flops as modules, connected by position as ISCAS-89 writes them.
module dff (CK, Q, D);
  input CK, D;
  output Q;
  reg Q;
  always @(posedge CK) Q <= D;
endmodule

module ring (CK, a, y);
  input CK, a;
  output y;
  wire q0, q1, d0;
  dff F0 (CK, q0, d0);
  dff F1 (CK, q1, q0);
  nand N0 (d0, a, q1);
  not I0 (y, q1);
endmodule
