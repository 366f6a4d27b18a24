// A two-bit adder with a select, in three modules of Nangate45 cells: the top
// instantiates a full-adder stage by name and by position, and a selector.
module stage (a, b, ci, s, co);
  input a, b, ci;
  output s, co;
  FA_X1 fa (.A(a), .B(b), .CI(ci), .CO(co), .S(s));
endmodule

module pick (x, y, sel, z);
  input [1:0] x;
  input [1:0] y;
  input sel;
  output [1:0] z;
  MUX2_X1 m0 (.A(x[0]), .B(y[0]), .S(sel), .Z(z[0]));
  MUX2_X1 m1 (x[1], y[1], sel, z[1]);
endmodule

module adder2 (a, b, sel, ck, sum, carry, q);
  input [1:0] a, b;
  input sel, ck;
  output [1:0] sum;
  output carry, q;
  wire c0, nq;
  wire [1:0] s;
  stage s0 (.a(a[0]), .b(b[0]), .ci(1'b0), .s(s[0]), .co(c0));
  stage s1 (a[1], b[1], c0, s[1], carry);
  pick p (.x(s), .y(a), .sel(sel), .z(sum));
  AOI21_X1 g (.A(carry), .B1(s[0]), .B2(sel), .ZN(nq));
  DFF_X1 r (.D(nq), .CK(ck), .Q(q));
endmodule
