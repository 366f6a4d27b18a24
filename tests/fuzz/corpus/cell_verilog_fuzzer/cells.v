module top (a, b, c, ck, y, q);
  input a, b, c, ck;
  input [3:0] bus;
  output y, q;
  wire n1, \n2 , s, co;
  NAND2 u1 (.A(a), .B(b), .Y(n1));
  MUX2 u2 (n1, bus[2], c, \n2 );
  FA u3 (.A(\n2 ), .B(bus[0]), .CI(1'b1), .S(s), .CO(co));
  DFF r1 (.D(s), .CK(ck), .Q(q), .QN());
  ICG g1 (.CK(ck), .E(co), .GCK());
  TIE t1 (.H());
  FILL f1 ();
  assign y = co;
endmodule
